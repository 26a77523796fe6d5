#!/usr/bin/env bash
# Writes the archives romtrim-cli.exe reads under Wine, made on the build machine by the
# tools collectors use: set.zip by Python's zipfile (deflate; one entry's name in UTF-8,
# past the ANSI code page), set.7z by bsdtar, each holding a note and a DS image with a
# tail to cut; zstd.zip, zstd.7z and a damaged bad.zip (below); old.zip, that image named in CP437 without the UTF-8 flag, as older
# tools wrote names; and expected.nds, the bytes a trim of that image keeps.
# usage: MakeWineArchives.sh FOLDER
set -euo pipefail
out=$1
tools=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
rm -rf "$out" && mkdir -p "$out/staging"
cd "$out"
python3 - <<'PY'
import random, struct, zipfile

def crc16(data):
    crc = 0xFFFF
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc

# 128 KiB on a 128 KiB chip, 0x9000 bytes used, 0xFF after: a trim keeps 0x9000.
rng = random.Random(31)
image = bytearray(rng.randbytes(0x9000) + b"\xff" * (0x20000 - 0x9000))
image[0:12] = b"ROMTRIMWINE\0"
image[0x0C:0x10] = b"AWNE"
image[0x12] = 0
image[0x14] = 0
image[0x20:0x24] = struct.pack("<I", 0x200)
image[0x80:0x84] = struct.pack("<I", 0x9000)
image[0x15C:0x15E] = struct.pack("<H", 0xCF56)
image[0x15E:0x160] = struct.pack("<H", crc16(image[:0x15E]))
with open("expected.nds", "wb") as f:
    f.write(image[:0x9000])
with open("staging/Game.nds", "wb") as f:
    f.write(image)
with open("staging/readme.txt", "wb") as f:
    f.write(b"Not an image: passed over.\n")
with zipfile.ZipFile("set.zip", "w", compression=zipfile.ZIP_DEFLATED) as z:
    z.writestr("readme.txt", b"Not an image: passed over.\n")
    z.writestr("Game.nds", bytes(image))
    z.writestr("\u6e38\u620f/Spiel \u00fc.nds", bytes(image))
PY
python3 "$tools/MakeZip.py" old.zip "cp437:café.nds" deflated staging/Game.nds
(cd staging && bsdtar --format 7zip -cf ../set.7z readme.txt Game.nds)
# zstd as ROM managers write it: zstd.zip's entries of method 93 (the zstd command), and
# zstd.7z by py7zr; bad.zip, zstd.zip with a byte of its image's frame flipped.
python3 "$tools/MakeZip.py" zstd.zip readme.txt zstd staging/readme.txt Game.nds zstd staging/Game.nds
/usr/bin/python3 "$tools/MakeZstd7z.py" zstd.7z Game.nds staging/Game.nds
python3 - <<'PY'
data = bytearray(open("zstd.zip", "rb").read())
at = data.find(b"Game.nds") + len(b"Game.nds") + 200  # inside the local entry's frame
data[at] ^= 1
open("bad.zip", "wb").write(data)
PY
rm -rf staging
