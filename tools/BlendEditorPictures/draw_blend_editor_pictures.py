#!/usr/bin/env python3
"""Draws the pictures the blur and double-exposure editors name into Resources/Images/Blend:
the overlay chooser's library cell ("qt_add_image": a photo frame with a plus) and the cell
shown while an overlay downloads ("placeholderSmall": a soft grey square with a faint frame).

The PNGs are committed, so the build never runs this; run it again after changing a shape:
    python3 tools/BlendEditorPictures/draw_blend_editor_pictures.py
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "EditorPictures"))
from draw_editor_pictures import coverage, line, rect, write_png  # noqa: E402
OUT = os.path.join(HERE, "..", "..", "Resources", "Images", "Blend")

SIZE = 120  # 60-point cells at twice the point size
W = 0.05


def glyph_on(shapes, ink, ground):
    def pixel(px, py):
        x, y = (px + 0.5) / SIZE, (py + 0.5) / SIZE
        a = coverage(shapes, x, y, SIZE)
        return bytes([int(round(i * a + g * (1 - a))) for i, g in zip(ink, ground)] + [255])
    return pixel


def main():
    os.makedirs(OUT, exist_ok=True)
    add = [rect(0.2, 0.26, 0.8, 0.74, W), line([(0.26, 0.66), (0.42, 0.48), (0.54, 0.6), (0.62, 0.52), (0.74, 0.66)], W),
           line([(0.5, 0.08), (0.5, 0.2)], W), line([(0.44, 0.14), (0.56, 0.14)], W)]
    write_png(os.path.join(OUT, "qt_add_image@2x.png"), SIZE, SIZE, glyph_on(add, (255, 255, 255), (0x2C, 0x2C, 0x2E)))
    frame = [rect(0.3, 0.3, 0.7, 0.7, W * 0.6)]
    write_png(os.path.join(OUT, "placeholderSmall@2x.png"), SIZE, SIZE, glyph_on(frame, (0x6E, 0x6E, 0x73), (0x3A, 0x3A, 0x3C)))


if __name__ == "__main__":
    main()
