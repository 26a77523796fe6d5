#!/usr/bin/env python3
# Writes a .zip as collectors' tools do (Python's zipfile), entry names taken as given:
# hostile ones (../x.nds, /abs.nds, C:x.nds, control characters, an empty name) too.
# A NAME written "cp437:TEXT" is TEXT in CP437 without the UTF-8 flag, as old tools
# wrote names (zipfile itself writes ASCII or flagged UTF-8 only).
# usage: MakeZip.py OUT.zip [NAME stored|deflated FILE]...
import sys
import zipfile

out, rest = sys.argv[1], sys.argv[2:]
methods = {"stored": zipfile.ZIP_STORED, "deflated": zipfile.ZIP_DEFLATED}
legacy = {}  # an ASCII stand-in of the same length -> the CP437 bytes put in its place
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
            archive.writestr(info, data.read())
if legacy:
    with open(out, "rb") as f:
        data = f.read()
    for stand_in, raw in legacy.items():
        assert data.count(stand_in) == 2  # the local header and the central directory
        data = data.replace(stand_in, raw)
    with open(out, "wb") as f:
        f.write(data)
