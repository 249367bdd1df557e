#!/usr/bin/env python3
"""Draws the change-background editor's pictures into Resources/Images/Background: the
picker's fixed cells ("Photos", "None") and the movable-layer switch ("activeMovableImage",
"DeactiveMovableImage"). The pictures it shares with other editors come from their tools:
"TransparentImage" and "placeholder" (tools/PortraitSpiralCatalogue), "placeholderSmall"
(tools/BlendEditorPictures) and "transparentshow" (tools/RefinePictures).

The PNGs are small and committed, so the build never runs this; run it again after
changing a shape:
    python3 tools/BackgroundEditorPictures/draw_background_editor_pictures.py
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "BrushPictures"))
sys.path.insert(0, os.path.join(HERE, "..", "EditorPictures"))
from draw_brush_pictures import write_png  # noqa: E402
from draw_editor_pictures import arrow_head, coverage, disc, line, polygon, rect, ring  # noqa: E402
OUT = os.path.join(HERE, "..", "..", "Resources", "Images", "Background")

TILE = (0x29, 0x29, 0x29)
WHITE = (255, 255, 255)
ACCENT = (0xFF, 0xD6, 0x30)
W = 0.07


def blend(under, over, amount):
    return tuple(round(u + (o - u) * amount) for u, o in zip(under, over))


def tile(path, shapes, ink, size=128, ground=TILE):
    """A glyph on an opaque square tile."""
    def pixel(px, py):
        x, y = (px + 0.5) / size, (py + 0.5) / size
        return bytes(blend(ground, ink, coverage(shapes, x, y, size)) + (255,))
    write_png(path, size, size, pixel)


def badge(path, shapes, ink, disc_colour, size=80):
    """A glyph on a round badge, transparent around it."""
    def pixel(px, py):
        x, y = (px + 0.5) / size, (py + 0.5) / size
        base = max(0.0, min(1.0, 0.5 - (math.hypot(x - 0.5, y - 0.5) - 0.48) * size))
        amount = coverage(shapes, x, y, size)
        colour = blend(disc_colour, ink, amount)
        alpha = max(base, amount)
        return bytes(colour + (round(alpha * 255),))
    write_png(path, size, size, pixel)


def main():
    os.makedirs(OUT, exist_ok=True)
    mountains = [polygon([(0.18, 0.74), (0.4, 0.44), (0.56, 0.62), (0.66, 0.52), (0.82, 0.74)])]
    photos = [rect(0.16, 0.24, 0.84, 0.78, W)] + mountains + [disc(0.66, 0.38, 0.06)]
    tile(os.path.join(OUT, "Photos.png"), photos, WHITE)
    tile(os.path.join(OUT, "None.png"), [ring(0.5, 0.5, 0.26, W), line([(0.32, 0.68), (0.68, 0.32)], W)], WHITE)

    cross = [line([(0.5, 0.24), (0.5, 0.76)], W), line([(0.24, 0.5), (0.76, 0.5)], W),
             arrow_head((0.5, 0.16), (0, -1), 0.1), arrow_head((0.5, 0.84), (0, 1), 0.1),
             arrow_head((0.16, 0.5), (-1, 0), 0.1), arrow_head((0.84, 0.5), (1, 0), 0.1)]
    badge(os.path.join(OUT, "activeMovableImage@2x.png"), cross, (0x1C, 0x1C, 0x1E), ACCENT)
    badge(os.path.join(OUT, "DeactiveMovableImage@2x.png"), cross, WHITE, (0x3A, 0x3A, 0x3C))


if __name__ == "__main__":
    main()
