#!/usr/bin/env bash
# Writes the archive fuzzer's seeds, as the archive tests make theirs: .zip files by
# Python's zipfile (tests/cli/MakeZip.py) with the hostile entry names the tests use,
# .7z and an encrypted .zip by bsdtar, a .7z of a method libarchive cannot read
# (tests/cli/Lz47z.py), a zstd .7z (tests/cli/MakeZstd7z.py), a zstd .zip entry, and the
# DAT seeds packed. MakeArchiveSeeds.sh DAT_SEEDS OUT
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
dats=$(cd "$1" && pwd)
out=$(mkdir -p "$2" && cd "$2" && pwd)
staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
cd "$staging"
printf 'DS image bytes\n%.0s' 1 2 3 4 >a.nds
printf '\377%.0s' $(seq 64) >b.gba
cp "$dats"/all.xml "$dats"/all.dat .
zip=(python3 "$here/tests/cli/MakeZip.py")
"${zip[@]}" "$out/images.zip" Game.nds deflated a.nds sub/Done.gba stored b.gba folder/ stored /dev/null
"${zip[@]}" "$out/hostile.zip" ../up.nds stored a.nds /abs.gba stored b.gba 'C:x.nds' stored a.nds \
  "$(printf 'a\001b.nds')" stored a.nds '' stored a.nds 'CON.nds' stored a.nds 'a\b.gba' stored b.gba \
  'end.nds ' stored a.nds 'cp437:Pokémon.nds' deflated a.nds
"${zip[@]}" "$out/zstd.zip" Game.nds zstd a.nds sub/b.gba zstd b.gba
"${zip[@]}" "$out/dats.zip" all.xml deflated all.xml sub/all.dat deflated all.dat notes.txt stored a.nds
bsdtar --format 7zip -cf "$out/images.7z" a.nds b.gba
bsdtar --format 7zip -cf "$out/dats.7z" all.xml all.dat
bsdtar --format 7zip --options 7zip:compression=bzip2 -cf bzip2.7z b.gba
python3 "$here/tests/cli/Lz47z.py" bzip2.7z "$out/lz4.7z"
/usr/bin/python3 "$here/tests/cli/MakeZstd7z.py" "$out/zstd.7z" Game.nds a.nds sub/b.gba b.gba
bsdtar --format zip --options zip:encryption=zipcrypt --passphrase secret -cf "$out/locked.zip" a.nds
