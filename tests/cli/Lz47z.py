#!/usr/bin/env python3
# Rewrites a one-entry .7z that bsdtar made with bzip2 into one as a 7-Zip build with
# Zstandard writes it with LZ4: the folder's method is LZ4 (ID 04 F7 11 04, which
# libarchive cannot read), and the entry's mode holds its permission bits alone, no
# file type. The header is not compressed by bsdtar, so both are patched in place and the
# header's CRC-32 and the start header's are made again.
# usage: Lz47z.py IN.7z OUT.7z
import struct
import sys
import zlib

data = bytearray(open(sys.argv[1], "rb").read())
offset, size = struct.unpack("<QQ", data[12:28])
start = 32 + offset
header = bytearray(data[start : start + size])
bzip2 = bytes([0x0B, 1, 0, 1, 3, 4, 2, 2])  # kFolder, one folder, one coder, ID 04 02 02
at = header.find(bzip2)
if at < 0:
    sys.exit("Lz47z.py: no bzip2 folder in the header")
header[at : at + len(bzip2)] = bytes([0x0B, 1, 0, 1, 4, 4, 0xF7, 0x11, 4])
attributes = header.find(bytes([0x15, 6, 1, 0]))  # kAttributes, all defined, inline
if attributes < 0:
    sys.exit("Lz47z.py: no attributes in the header")
header[attributes + 7] &= 0x0F  # the mode's type bits (S_IFREG) go
data = data[:start] + header
data[20:28] = struct.pack("<Q", len(header))
data[28:32] = struct.pack("<I", zlib.crc32(header))
data[8:12] = struct.pack("<I", zlib.crc32(bytes(data[12:32])))
open(sys.argv[2], "wb").write(data)
