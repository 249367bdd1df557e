#!/usr/bin/env python3
"""Draws the refine screen's pictures into Resources/Images/Refine: the restore tool
("restore", "restoreActive"), the close button ("Cross") and the checkerboard that stands
for transparency behind a cut-out ("transparentshow"). The eraser tool's pictures are the
editor's ("Eraser", "Eraser_active"), drawn by tools/EditorPictures.

The PNGs are committed, so the build never runs this; run it again after changing a shape:
    python3 tools/RefinePictures/draw_refine_pictures.py
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
# The editor's glyphs and PNG writer, so the tools look alike.
sys.path.insert(0, os.path.join(HERE, "..", "EditorPictures"))
sys.path.insert(0, os.path.join(HERE, "..", "BrushPictures"))
from draw_brush_pictures import write_png  # noqa: E402
import draw_editor_pictures as editor  # noqa: E402

OUT = os.path.join(HERE, "..", "..", "Resources", "Images", "Refine")

editor.GLYPHS["cross"] = [editor.line([(0.28, 0.28), (0.72, 0.72)], editor.W * 1.2),
                          editor.line([(0.72, 0.28), (0.28, 0.72)], editor.W * 1.2)]

# The checkerboard: 16-point squares of two light greys, as large as a phone's canvas.
CHECKER = (390, 600)
SQUARE = 16
LIGHT = (0xFF, 0xFF, 0xFF)
DARK = (0xD6, 0xD6, 0xDB)


def checkerboard(scale):
    def pixel(px, py):
        dark = (int(px / scale) // SQUARE + int(py / scale) // SQUARE) % 2
        return bytes(list(DARK if dark else LIGHT) + [255])

    return pixel


def main():
    os.makedirs(OUT, exist_ok=True)
    drawn = {
        "restore": editor.icon("restore", editor.WHITE),
        "restoreActive": editor.icon("restore", editor.ACCENT),
        "Cross": editor.icon("cross", editor.WHITE),
    }
    for name, pixel in drawn.items():
        write_png(os.path.join(OUT, name + "@2x.png"), editor.SIZE, editor.SIZE, pixel)
    write_png(os.path.join(OUT, "transparentshow@2x.png"), CHECKER[0] * 2, CHECKER[1] * 2, checkerboard(2))


if __name__ == "__main__":
    main()
