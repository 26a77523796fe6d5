#!/usr/bin/env python3
"""Draws the program's icon, a 48 x 48 24-bit image of a cartridge with a cut edge,
and writes it as dialog/res/RomTrim.ico (one image, with its AND mask)."""
import struct
import sys
from pathlib import Path

SIZE = 48
BACKGROUND = (0x20, 0x50, 0x90)   # deep blue, shown where the mask is opaque
CARTRIDGE = (0xD8, 0xDC, 0xE4)
LABEL = (0xE8, 0x90, 0x20)
CONTACTS = (0xC8, 0xA0, 0x30)
OUTLINE = (0x30, 0x30, 0x38)
CUT = (0xD0, 0x20, 0x20)


def pixel(x, y):
    """Colour and transparency of the pixel at (x, y), y counted from the top."""
    inside = 8 <= x <= 39 and 4 <= y <= 43
    if not inside:
        return (0, 0, 0), True
    if x in (8, 39) or y in (4, 43):
        return OUTLINE, False
    if y >= 36 and 12 <= x <= 35 and (x % 3) != 0:
        return CONTACTS, False
    if 12 <= x <= 35 and 9 <= y <= 24:
        return LABEL, False
    # The dashed cut line across the lower part of the cartridge.
    if y == 30 and (x // 3) % 2 == 0:
        return CUT, False
    return CARTRIDGE, False


def image_bytes():
    rows = []
    mask_rows = []
    for y in range(SIZE - 1, -1, -1):   # DIB rows run bottom-up
        row = bytearray()
        bits = 0
        mask = bytearray()
        for x in range(SIZE):
            (r, g, b), clear = pixel(x, y)
            row += bytes((b, g, r))
            bits = (bits << 1) | (1 if clear else 0)
            if x % 8 == 7:
                mask.append(bits)
                bits = 0
        mask += b"\0" * ((4 - len(mask) % 4) % 4)
        rows.append(bytes(row))
        mask_rows.append(bytes(mask))
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 24, 0, 0, 0, 0, 0, 0)
    return header + b"".join(rows) + b"".join(mask_rows)


def icon_file():
    image = image_bytes()
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 24, len(image), 6 + 16)
    return directory + entry + image


if __name__ == "__main__":
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).with_name("RomTrim.ico")
    out.write_bytes(icon_file())
