#!/usr/bin/env python3
"""Writes the program's skin, dialog/res/skin/VOZORO.skin, and the skins the kit's tests load.

    python3 dialog/skin/tools/make_skin.py          # writes them
    python3 dialog/skin/tools/make_skin.py --check  # fails if a committed file differs

The skin format (all numbers little-endian) is the one dialog/skin/SkinFormat.h reads:

  Header, 16 bytes
    0  char[4]  magic "VZSK"
    4  u16      version, 1
    6  u16      section count N (1..64)
    8  u32      file size: the whole skin, in bytes
   12  u32      offset of the section table (16)
  Section table: N entries of 28 bytes
    0  char[16] name, NUL-padded (1..15 characters)
   16  u16      kind: 1 properties, 2 bitmap, 3 padding
   18  u16      0
   20  u32      offset of the section's body from the start of the file
   24  u32      size of the body
  Properties body: records of  u16 key, u16 length, length bytes of value.
    Colours are u32 COLORREF (0x00BBGGRR), metrics u32, names NUL-terminated text.
    Unknown keys are skipped, so a newer skin still loads.
  Bitmap body: u16 width, u16 height, u16 bits per pixel (24), u16 0, then the rows
    top-down, blue-green-red, each row padded to a multiple of 4 bytes.
  Padding body: zero bytes that bring the skin to its fixed size of 32,214 bytes.
"""
import os
import struct
import sys

SKIN_SIZE = 32214
HEADER_SIZE = 16
ENTRY_SIZE = 28
KIND_PROPERTIES, KIND_BITMAP, KIND_PADDING = 1, 2, 3

# Property keys; skin/SkinFormat.h holds the same list.
KEYS = {
    "BackTop": 1, "BackBottom": 2, "Text": 3, "Frame": 4, "FrameWidth": 5,
    "BandHeight": 6, "BandBitmap": 7, "Face": 8, "FaceBottom": 9, "FacePressed": 10,
    "Border": 11, "Focus": 12, "DisabledText": 13, "ButtonSection": 14,
}
METRICS = {"FrameWidth", "BandHeight"}
NAMES = {"BandBitmap", "ButtonSection"}


def rgb(r, g, b):
    return r | (g << 8) | (b << 16)


def properties(values):
    body = b""
    for key, value in values.items():
        if key in NAMES:
            data = value.encode("ascii") + b"\0"
        else:
            data = struct.pack("<I", value)
        body += struct.pack("<HH", KEYS[key], len(data)) + data
    return body


def gradient_bitmap(width, height, left, right):
    """A band that runs from one colour to another, with a light line on top."""
    stride = (width * 3 + 3) & ~3
    rows = b""
    for y in range(height):
        row = bytearray()
        for x in range(width):
            t = x / (width - 1)
            c = [round(left[i] + (right[i] - left[i]) * t) for i in range(3)]
            if y == 0:
                c = [min(255, v + 60) for v in c]
            row += bytes((c[2], c[1], c[0]))
        rows += bytes(row) + b"\0" * (stride - len(row))
    return struct.pack("<HHHH", width, height, 24, 0) + rows


def assemble(sections, size=SKIN_SIZE):
    """sections: list of (name, kind, body); a padding section fills up to size."""
    count = len(sections) + 1
    offset = HEADER_SIZE + ENTRY_SIZE * count
    used = offset + sum(len(body) for _, _, body in sections)
    if used > size:
        sys.exit("skin content is larger than %d bytes" % size)
    sections = sections + [("Padding", KIND_PADDING, b"\0" * (size - used))]
    table, bodies = b"", b""
    for name, kind, body in sections:
        table += struct.pack("<16sHHII", name.encode("ascii"), kind, 0, offset, len(body))
        bodies += body
        offset += len(body)
    header = b"VZSK" + struct.pack("<HHII", 1, count, size, HEADER_SIZE)
    return header + table + bodies


def vozoro():
    """The program's look: a cool blue dialog, a dark blue band, pale blue buttons."""
    dialog = {
        "BackTop": rgb(0xE4, 0xEC, 0xF7), "BackBottom": rgb(0xA8, 0xBF, 0xE0),
        "Text": rgb(0x14, 0x24, 0x40), "Frame": rgb(0x2B, 0x4C, 0x7E), "FrameWidth": 2,
        "BandHeight": 6, "BandBitmap": "Band", "ButtonSection": "Button",
    }
    button = {
        "Face": rgb(0xFA, 0xFC, 0xFF), "FaceBottom": rgb(0xC4, 0xD4, 0xEC),
        "FacePressed": rgb(0x8E, 0xA8, 0xD2), "Border": rgb(0x2B, 0x4C, 0x7E),
        "Text": rgb(0x14, 0x24, 0x40), "Focus": rgb(0xE0, 0x8A, 0x1E),
        "DisabledText": rgb(0x80, 0x90, 0xA8),
    }
    band = gradient_bitmap(256, 32, (0x1E, 0x3A, 0x66), (0x6C, 0x8E, 0xBF))
    return assemble([
        ("Dialog", KIND_PROPERTIES, properties(dialog)),
        ("Button", KIND_PROPERTIES, properties(button)),
        ("Band", KIND_BITMAP, band),
    ])


def alternate():
    """A second skin for the tests: warm colours, so a reload shows on screen."""
    dialog = {
        "BackTop": rgb(0xF8, 0xE8, 0xC8), "BackBottom": rgb(0xE0, 0xB0, 0x70),
        "Text": rgb(0x40, 0x20, 0x00), "Frame": rgb(0x80, 0x40, 0x00), "FrameWidth": 3,
        "BandHeight": 4, "BandBitmap": "Band", "ButtonSection": "Button",
    }
    plain = {"BackTop": rgb(0x30, 0x90, 0x30), "BackBottom": rgb(0x30, 0x90, 0x30),
             "Text": rgb(0xFF, 0xFF, 0xFF)}
    button = {
        "Face": rgb(0xFF, 0xF4, 0xE0), "FaceBottom": rgb(0xF0, 0xC8, 0x90),
        "FacePressed": rgb(0xC0, 0x80, 0x40), "Border": rgb(0x80, 0x40, 0x00),
        "Text": rgb(0x40, 0x20, 0x00), "Focus": rgb(0x20, 0x60, 0xC0),
        "DisabledText": rgb(0xA0, 0x90, 0x80),
    }
    band = gradient_bitmap(64, 8, (0x80, 0x40, 0x00), (0xE0, 0xA0, 0x40))
    return assemble([
        ("Dialog", KIND_PROPERTIES, properties(dialog)),
        ("Plain", KIND_PROPERTIES, properties(plain)),
        ("Button", KIND_PROPERTIES, properties(button)),
        ("Band", KIND_BITMAP, band),
    ], size=4096)


def main():
    top = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
    outputs = {
        "dialog/res/skin/VOZORO.skin": vozoro(),
        "tests/dialog/skin/data/alternate.skin": alternate(),
        # A skin the kit must refuse: the right size, the wrong magic.
        "tests/dialog/skin/data/bad_magic.skin": b"VZSX" + vozoro()[4:],
    }
    check = "--check" in sys.argv[1:]
    stale = []
    for path, data in outputs.items():
        full = os.path.join(top, path)
        if check:
            with open(full, "rb") as committed:
                if committed.read() != data:
                    stale.append(path)
            continue
        with open(full, "wb") as out:
            out.write(data)
        print("%s: %d bytes" % (path, len(data)))
    if stale:
        sys.exit("not what the generator makes: " + ", ".join(stale))


if __name__ == "__main__":
    main()
