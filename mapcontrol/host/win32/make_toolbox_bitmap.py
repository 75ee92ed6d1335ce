#!/usr/bin/env python3
"""Writes orvane.bmp, the control's toolbox image: 16 x 15 pixels, 16 colours.

A small map: water around an island of grass with a sandy shore, a mountain
and a red marker. Run it again after changing the picture below.
"""
import struct
import sys

# The 16 standard VGA colours, as (red, green, blue).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
    (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
    (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
# One character per pixel: index into PALETTE in hex.
PICTURE = [
    "4444444444444444",
    "4444443333444444",
    "44443322223c4444",
    "4443222222234444",
    "4432228822223444",
    "4432288782222344",
    "4322887778222344",
    "43222888222a2344",
    "432222222a9a2344",
    "4432222222a23444",
    "4443222222234444",
    "4444332222344444",
    "4444443333444444",
    "4c44444444444c44",
    "4444444444444444",
]
WIDTH, HEIGHT = 16, 15


def main(path):
    assert len(PICTURE) == HEIGHT and all(len(r) == WIDTH for r in PICTURE)
    rows = b""
    for row in reversed(PICTURE):  # bottom-up
        rows += bytes(int(row[i], 16) << 4 | int(row[i + 1], 16) for i in range(0, WIDTH, 2))
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    offset = 14 + 40 + len(palette)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 4, 0, len(rows), 2835, 2835, 16, 0)
    header = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
    with open(path, "wb") as f:
        f.write(header + info + palette + rows)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "orvane.bmp")
