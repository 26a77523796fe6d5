#!/usr/bin/env bash
# The README's jq line that turns verify's JSON into CSV, run as it is printed on a
# folder of one known and one unknown image: a header row, then one row per image.
# usage: CsvExampleTest.sh ROMTRIM README
set -euo pipefail
romtrim=$1
example=$(grep -E '^romtrim verify .*\| jq .*@csv' "$2" || true)
[ -n "$example" ] || { echo "the README has no CSV example"; exit 1; }
[ "$(printf '%s\n' "$example" | wc -l)" = 1 ] || { echo "the README has more than one CSV example"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/roms" "$work/home"
head -c 4096 /dev/zero | tr '\0' 'k' >"$work/roms/known.nds"
head -c 4096 /dev/zero | tr '\0' 'u' >"$work/roms/unknown.nds"
crc() { python3 -c 'import sys, zlib; print("%08x" % zlib.crc32(open(sys.argv[1], "rb").read()))' "$1"; }
sha1() { sha1sum "$1" | cut -d' ' -f1; }
cat >"$work/nds.dat" <<DAT
<?xml version="1.0"?>
<datafile><header><name>t</name></header>
<game name="Known, &quot;the&quot; game"><rom name="Known.nds" size="4096" crc="$(crc "$work/roms/known.nds")"/></game>
</datafile>
DAT
# A game's comma and quotes are CSV's to quote.
expected='"path","action","game","rom","match","fill","crc32","sha1"
"roms/known.nds","verified","Known, ""the"" game","Known.nds","exact",,"'$(crc "$work/roms/known.nds")'","'$(sha1 "$work/roms/known.nds")'"
"roms/unknown.nds","unknown",,,,,"'$(crc "$work/roms/unknown.nds")'","'$(sha1 "$work/roms/unknown.nds")'"'
got=$(cd "$work" && HOME="$work/home" PATH="$(dirname "$(realpath "$romtrim")"):$PATH" bash -c "$example" 2>&1) || true
if [ "$got" != "$expected" ]; then
  echo "the CSV example ($example) printed:"
  echo "$got"
  echo "expected:"
  echo "$expected"
  exit 1
fi
