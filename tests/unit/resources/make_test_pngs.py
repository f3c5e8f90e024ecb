#!/usr/bin/env python3
"""Writes the tiny PNGs of the image-button tests (run once; the files are kept)."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
from make_pngs import write_png  # noqa: E402


def rgba_rows(pixels):
    return [b"".join(bytes(p) for p in row) for row in pixels]


def flat(path, width, height, rgb):
    write_png(path, width, height, [bytes(rgb) * width] * height, alpha=False)


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "png")
    os.makedirs(out, exist_ok=True)
    # Pixels given as R, G, B, A as the file stores them.
    write_png(os.path.join(out, "premultiply.png"), 2, 2, rgba_rows([
        [(50, 100, 200, 128), (10, 255, 128, 3)],
        [(90, 60, 30, 255), (120, 80, 40, 0)],
    ]), alpha=True)
    write_png(os.path.join(out, "rgb24.png"), 3, 1,
              [bytes((50, 100, 200, 30, 20, 10, 128, 0, 255))], alpha=False)
    flat(os.path.join(out, "normal.png"), 48, 28, (200, 40, 40))
    flat(os.path.join(out, "hover.png"), 48, 28, (40, 160, 40))
    flat(os.path.join(out, "pressed.png"), 48, 28, (40, 40, 200))
    flat(os.path.join(out, "disabled.png"), 48, 28, (128, 128, 128))
    # Left half blue at half alpha, right half fully transparent red.
    row = [(0, 0, 255, 128)] * 12 + [(255, 0, 0, 0)] * 12
    write_png(os.path.join(out, "half_alpha.png"), 24, 16, rgba_rows([row] * 16), alpha=True)


if __name__ == "__main__":
    main()
