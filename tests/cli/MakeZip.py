#!/usr/bin/env python3
# Writes a .zip as collectors' tools do (Python's zipfile), entry names taken as given:
# hostile ones (../x.nds, /abs.nds, C:x.nds, control characters, an empty name) too.
# A NAME written "cp437:TEXT" is TEXT in CP437 without the UTF-8 flag, as old tools
# wrote names (zipfile itself writes ASCII or flagged UTF-8 only). A "zstd" entry is
# one frame of the zstd command (method 93, as ROM managers write it): zipfile stores
# the frame, and its headers are then made those of a zstd entry (the method, the
# uncompressed size and CRC-32).
# usage: MakeZip.py OUT.zip [NAME stored|deflated|zstd FILE]...
import struct
import subprocess
import sys
import zipfile

out, rest = sys.argv[1], sys.argv[2:]
methods = {"stored": zipfile.ZIP_STORED, "deflated": zipfile.ZIP_DEFLATED, "zstd": zipfile.ZIP_STORED}
legacy = {}  # an ASCII stand-in of the same length -> the CP437 bytes put in its place
zstd = {}  # a zstd entry's local header offset -> (its CRC-32, its uncompressed size)
with zipfile.ZipFile(out, "w") as archive:
    for i in range(0, len(rest), 3):
        name, method, path = rest[i : i + 3]
        if name.startswith("cp437:"):
            raw = name[len("cp437:"):].encode("cp437")
            name = ("~%d~" % i).ljust(len(raw), "~")[: len(raw)]
            assert len(name) == len(raw) and len(raw) >= 6, "a cp437 name needs 6 bytes or more"
            legacy[name.encode("ascii")] = raw
        info = zipfile.ZipInfo(name, date_time=(2024, 6, 1, 0, 0, 0))
        info.compress_type = methods[method]
        with open(path, "rb") as data:
            raw = data.read()
        if method == "zstd":
            frame = subprocess.run(["zstd", "-q", "-c", "-19", path], check=True, stdout=subprocess.PIPE).stdout
            archive.writestr(info, frame)
            zstd[info.header_offset] = (zipfile.crc32(raw), len(raw))
        else:
            archive.writestr(info, raw)
if zstd:
    with open(out, "rb") as f:
        data = bytearray(f.read())
    for local, (crc, size) in zstd.items():
        assert data[local : local + 4] == b"PK\x03\x04"
        struct.pack_into("<HHH", data, local + 4, 63, 0, 93)  # version 6.3, no flags, zstd
        struct.pack_into("<I", data, local + 14, crc)
        struct.pack_into("<I", data, local + 22, size)
    end = data.rfind(b"PK\x05\x06")
    count, _, start = struct.unpack_from("<HII", data, end + 10)
    at = start
    for _ in range(count):
        assert data[at : at + 4] == b"PK\x01\x02"
        names, extra, comment = struct.unpack_from("<HHH", data, at + 28)
        local = struct.unpack_from("<I", data, at + 42)[0]
        if local in zstd:
            struct.pack_into("<HHH", data, at + 6, 63, 0, 93)
            struct.pack_into("<I", data, at + 16, zstd[local][0])
            struct.pack_into("<I", data, at + 24, zstd[local][1])
        at += 46 + names + extra + comment
    with open(out, "wb") as f:
        f.write(data)
if legacy:
    with open(out, "rb") as f:
        data = f.read()
    for stand_in, raw in legacy.items():
        assert data.count(stand_in) == 2  # the local header and the central directory
        data = data.replace(stand_in, raw)
    with open(out, "wb") as f:
        f.write(data)
