#!/usr/bin/python3
# Writes a .7z whose entries are compressed with zstd, as ROM managers write them: by
# Debian's py7zr with python3-zstandard (run by /usr/bin/python3, where Debian's Python
# modules are). Every entry of one archive is in one folder (py7zr writes solid
# archives); a ROM manager's non-solid set holds one entry per archive.
# usage: MakeZstd7z.py OUT.7z [NAME FILE]...
import sys

import py7zr

out, rest = sys.argv[1], sys.argv[2:]
with py7zr.SevenZipFile(out, "w", filters=[{"id": py7zr.FILTER_ZSTD}]) as archive:
    for i in range(0, len(rest), 2):
        name, path = rest[i : i + 2]
        archive.write(path, name)
