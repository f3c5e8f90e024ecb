#!/usr/bin/env python3
"""Writes the two 3x2 PNG fixtures of the class-library layer's tests."""
import os
import struct
import zlib

# Top row first, as in the PNG file.
RGBA = [
    [(255, 0, 0, 255), (0, 0, 255, 128), (0, 255, 0, 0)],
    [(200, 100, 50, 64), (10, 20, 30, 255), (255, 255, 255, 192)],
]
RGB = [
    [(10, 20, 30), (40, 50, 60), (70, 80, 90)],
    [(100, 110, 120), (130, 140, 150), (250, 240, 230)],
]


def png(rows, color_type):
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in rows)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, color_type, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "rgba_3x2.png"), "wb") as f:
    f.write(png(RGBA, 6))
with open(os.path.join(here, "rgb_3x2.png"), "wb") as f:
    f.write(png(RGB, 2))
