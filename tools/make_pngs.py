#!/usr/bin/env python3
"""Writes the user centre's PNG resources (plain zlib, no imaging library)."""
import os
import struct
import sys
import zlib

# 5x7 glyphs for the artwork's caption.
GLYPHS = {
    "F": ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    "a": ["00000", "00000", "01110", "00001", "01111", "10001", "01111"],
    "c": ["00000", "00000", "01110", "10000", "10000", "10001", "01110"],
    "e": ["00000", "00000", "01110", "10001", "11111", "10000", "01110"],
    "b": ["10000", "10000", "10110", "11001", "10001", "10001", "11110"],
    "o": ["00000", "00000", "01110", "10001", "10001", "10001", "01110"],
    "k": ["10000", "10000", "10010", "10100", "11000", "10100", "10010"],
}


def write_png(path, width, height, rows, alpha):
    """rows: list of bytes, each width * (4 if alpha else 3) long."""
    color_type = 6 if alpha else 2
    raw = b"".join(b"\x00" + row for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, color_type, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def flat(path, width, height, rgb):
    row = bytes(rgb) * width
    write_png(path, width, height, [row] * height, alpha=False)


def artwork(path, width, height):
    """A round logo at the left and a line of text, on a transparent ground."""
    scale = height / 55.0
    logo_blue = (24, 119, 242)
    text_rgb = (40, 40, 40)
    pixels = [[(0, 0, 0, 0)] * width for _ in range(height)]

    # Circle with a soft (partly transparent) edge: 4x4 supersampling.
    cx, cy, r = 27.5 * scale, 27.5 * scale, 24.0 * scale
    for y in range(height):
        for x in range(width):
            inside = 0
            for sy in range(4):
                for sx in range(4):
                    px = x + (sx + 0.5) / 4
                    py = y + (sy + 0.5) / 4
                    if (px - cx) ** 2 + (py - cy) ** 2 <= r * r:
                        inside += 1
            if inside:
                pixels[y][x] = logo_blue + (inside * 255 // 16,)

    # A white "f" inside the circle, made of two bars.
    def fill(x0, y0, x1, y1, rgba):
        for y in range(max(0, int(y0)), min(height, int(y1))):
            for x in range(max(0, int(x0)), min(width, int(x1))):
                pixels[y][x] = rgba
    white = (255, 255, 255, 255)
    fill(cx - 2 * scale, cy - 14 * scale, cx + 4 * scale, cy + 22 * scale, white)
    fill(cx - 8 * scale, cy - 4 * scale, cx + 10 * scale, cy + 2 * scale, white)
    fill(cx - 2 * scale, cy - 14 * scale, cx + 12 * scale, cy - 8 * scale, white)

    # The caption "Facebook" right of the logo.
    cell = max(1, int(round(2 * scale)))
    x = int(56 * scale)
    y = int((height - 7 * cell) / 2)
    for ch in "Facebook":
        glyph = GLYPHS[ch]
        for gy, line in enumerate(glyph):
            for gx, bit in enumerate(line):
                if bit == "1":
                    fill(x + gx * cell, y + gy * cell, x + (gx + 1) * cell, y + (gy + 1) * cell,
                         text_rgb + (255,))
        x += 6 * cell

    rows = [b"".join(bytes(p) for p in row) for row in pixels]
    write_png(path, width, height, rows, alpha=True)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "velmora_sdk_ui", "resources", "png")
    os.makedirs(out, exist_ok=True)
    artwork(os.path.join(out, "facebook_1036.png"), 154, 55)
    artwork(os.path.join(out, "facebook_large_1037.png"), 307, 110)
    flat(os.path.join(out, "bind_hover_1055.png"), 195, 112, (9, 89, 185))
    flat(os.path.join(out, "bind_1056.png"), 195, 112, (36, 128, 237))


if __name__ == "__main__":
    main()
