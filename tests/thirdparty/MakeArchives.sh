#!/usr/bin/env bash
# Writes the archives the library tests read, as the tools collectors use make them: a
# .zip by Python's zipfile (deflate) and a .7z by bsdtar (LZMA2), each holding a note and
# Game.nds, and Game.nds itself beside them, the bytes the entry must stream back.
# usage: MakeArchives.sh FOLDER
set -euo pipefail
out=$1
rm -rf "$out" && mkdir -p "$out/staging"
cd "$out"
python3 - <<'PY'
import random, zipfile
# 3 MiB: runs a compressor shrinks, between stretches it cannot, so the entry spans
# many blocks of either method and no stretch is left to chance.
rng = random.Random(20240601)
parts = []
for i in range(48):
    parts.append(rng.randbytes(32768))
    parts.append(bytes([i]) * 32768)
game = b"".join(parts)
note = b"Not an image: passed over.\n"
for name, data in (("Game.nds", game), ("staging/Game.nds", game), ("staging/readme.txt", note)):
    with open(name, "wb") as f:
        f.write(data)
with zipfile.ZipFile("set.zip", "w", compression=zipfile.ZIP_DEFLATED) as z:
    z.writestr("readme.txt", note)
    z.writestr("Game.nds", game)
PY
(cd staging && bsdtar --format 7zip --options 7zip:compression=lzma2 -cf ../set.7z readme.txt Game.nds)
rm -rf staging
