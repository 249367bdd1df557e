#!/usr/bin/env python3
"""Draws the brush pictures and the application icon into Resources/Images.

The PNGs are committed, so the build never runs this; run it again after changing a shape:
    python3 tools/BrushPictures/draw_brush_pictures.py
"""
import math
import os
import random
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "Resources", "Images")


def write_png(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a) bytes; straight alpha, 8-bit RGBA."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def clamp01(v):
    return max(0.0, min(1.0, v))


def radius_at(x, y, size):
    c = size / 2.0
    return math.hypot(x + 0.5 - c, y + 0.5 - c) / c  # 0 at the centre, 1 at the edge


def hard_brush(size=256):
    # A solid disc with a one-pixel anti-aliased rim.
    def pixel(x, y):
        a = clamp01((1.0 - radius_at(x, y, size)) * size / 2.0)
        return (255, 255, 255, int(round(a * 255)))
    return pixel


def smooth_brush(size=256):
    # Opaque core, then a smooth fall-off to the rim.
    def pixel(x, y):
        t = clamp01((radius_at(x, y, size) - 0.35) / 0.65)
        a = 1.0 - t * t * (3 - 2 * t)
        return (255, 255, 255, int(round(a * 255)))
    return pixel


def stamp_pattern(size=128):
    # A fine canvas grain: woven diagonals plus seeded noise, tiling seamlessly.
    rng = random.Random(7)
    noise = [[rng.random() for _ in range(size)] for _ in range(size)]

    def pixel(x, y):
        weave = 0.5 + 0.25 * math.sin(2 * math.pi * (x + y) / 16) + 0.25 * math.sin(2 * math.pi * (x - y) / 16)
        a = clamp01(0.6 * weave + 0.4 * noise[y][x])
        return (255, 255, 255, int(round(a * 255)))
    return pixel


def app_icon(size=256):
    # A teal-to-violet square with a white brush stroke fading out.
    def pixel(x, y):
        t = (x + y) / (2.0 * size)
        r, g, b = 40 + 90 * t, 170 - 100 * t, 190 + 40 * t
        u, v = x / size, y / size
        stroke = abs(v - (0.7 - 0.4 * u)) < 0.06 and 0.15 < u < 0.85
        if stroke:
            k = clamp01((0.85 - u) / 0.7)
            r, g, b = r + (255 - r) * k, g + (255 - g) * k, b + (255 - b) * k
        return (int(r), int(g), int(b), 255)
    return pixel


def main():
    os.makedirs(OUT, exist_ok=True)
    write_png(os.path.join(OUT, "brush.png"), 256, 256, hard_brush())
    write_png(os.path.join(OUT, "brush_smooth.png"), 256, 256, smooth_brush())
    write_png(os.path.join(OUT, "textureCloneStamp.png"), 128, 128, stamp_pattern())
    write_png(os.path.join(OUT, "AppIcon.png"), 256, 256, app_icon())


if __name__ == "__main__":
    main()
