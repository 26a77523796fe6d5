#!/usr/bin/env python3
# Writes a .zip as collectors' tools do (Python's zipfile), entry names taken as given:
# hostile ones (../x.nds, /abs.nds, C:x.nds, control characters, an empty name) too.
# usage: MakeZip.py OUT.zip [NAME stored|deflated FILE]...
import sys
import zipfile

out, rest = sys.argv[1], sys.argv[2:]
methods = {"stored": zipfile.ZIP_STORED, "deflated": zipfile.ZIP_DEFLATED}
with zipfile.ZipFile(out, "w") as archive:
    for i in range(0, len(rest), 3):
        name, method, path = rest[i : i + 3]
        info = zipfile.ZipInfo(name, date_time=(2024, 6, 1, 0, 0, 0))
        info.compress_type = methods[method]
        with open(path, "rb") as data:
            archive.writestr(info, data.read())
