#!/usr/bin/env python3
"""Draws the object-removal editor's button pictures into Resources/Images/Editor: the tool
bar ("Quick", "Brush", "Lasso", "Eraser", "CloneStamp", "BrushSetting" with their "_active"
and "_deactive" variants), "Undo", "Redo", "Fit", "Compare", "Back", the apply pill
("apply", "apply_active"), the clone bar ("BackBG", "Mirroring", "Brush Selected",
"RestoreBG", ... with their "Selected" variants), the mirror chooser ("NoneBG",
"HorizontalBG", ... and "NoneSelected", ...), the clone-type popup's pictures, the
hint's arrow ("Triangle") and the clone source markers on the canvas ("Classic",
"Slide-back", "Texture").

Every picture is a glyph of strokes and filled shapes, anti-aliased by distance. The PNGs
are committed, so the build never runs this; run it again after changing a shape:
    python3 tools/EditorPictures/draw_editor_pictures.py
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
# One PNG writer for the resource generators.
sys.path.insert(0, os.path.join(HERE, "..", "BrushPictures"))
from draw_brush_pictures import write_png  # noqa: E402
OUT = os.path.join(HERE, "..", "..", "Resources", "Images", "Editor")

WHITE = (255, 255, 255)
ACCENT = (0x7B, 0x61, 0xFF)
GREY = (0x8E, 0x8E, 0x93)
DISC = (0x2C, 0x2C, 0x2E)
SIZE = 96


def seg(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length2))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def inside_polygon(px, py, points):
    inside = False
    for i in range(len(points)):
        (ax, ay), (bx, by) = points[i], points[(i + 1) % len(points)]
        if (ay > py) != (by > py) and px < ax + (py - ay) * (bx - ax) / (by - ay):
            inside = not inside
    return inside


# Shapes in unit coordinates (0...1, y down); each returns a signed distance in units.
def line(points, width):
    def sd(x, y):
        return min(seg(x, y, *points[i], *points[i + 1]) for i in range(len(points) - 1)) - width / 2
    return sd


def ring(cx, cy, r, width, start=0.0, end=360.0):
    def sd(x, y):
        angle = math.degrees(math.atan2(y - cy, x - cx)) % 360
        if (start <= angle <= end) or (end - start >= 360):
            return abs(math.hypot(x - cx, y - cy) - r) - width / 2
        ends = [(cx + r * math.cos(math.radians(a)), cy + r * math.sin(math.radians(a))) for a in (start, end)]
        return min(math.hypot(x - ex, y - ey) for ex, ey in ends) - width / 2
    return sd


def disc(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def polygon(points):
    def sd(x, y):
        edge = min(seg(x, y, *points[i], *points[(i + 1) % len(points)]) for i in range(len(points)))
        return -edge if inside_polygon(x, y, points) else edge
    return sd


def rect(x0, y0, x1, y1, width=None):
    corners = [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]
    return polygon(corners) if width is None else line(corners + [corners[0]], width)


def arrow_head(tip, direction, size):
    dx, dy = direction
    length = math.hypot(dx, dy)
    dx, dy = dx / length, dy / length
    back = (tip[0] - dx * size, tip[1] - dy * size)
    return polygon([tip, (back[0] - dy * size * 0.6, back[1] + dx * size * 0.6),
                    (back[0] + dy * size * 0.6, back[1] - dx * size * 0.6)])


W = 0.07  # stroke width of the glyphs

GLYPHS = {
    "quick": [polygon([(0.55, 0.12), (0.28, 0.55), (0.48, 0.55), (0.42, 0.88), (0.72, 0.42), (0.52, 0.42)])],
    "brush": [line([(0.78, 0.2), (0.45, 0.55)], W * 1.3), disc(0.36, 0.66, 0.13), polygon([(0.2, 0.86), (0.26, 0.7), (0.36, 0.8)])],
    "lasso": [ring(0.5, 0.42, 0.28, W), line([(0.36, 0.66), (0.3, 0.78), (0.4, 0.86)], W)],
    "eraser": [polygon([(0.2, 0.6), (0.5, 0.3), (0.78, 0.58), (0.48, 0.88)]), line([(0.35, 0.45), (0.63, 0.73)], W * 0.6),
               line([(0.5, 0.88), (0.85, 0.88)], W)],
    "clonestamp": [disc(0.5, 0.26, 0.12), rect(0.44, 0.34, 0.56, 0.58), rect(0.22, 0.58, 0.78, 0.72), line([(0.2, 0.84), (0.8, 0.84)], W)],
    "brushsetting": [line([(0.18, 0.32), (0.82, 0.32)], W), disc(0.38, 0.32, 0.09), line([(0.18, 0.68), (0.82, 0.68)], W),
                     disc(0.64, 0.68, 0.09)],
    "undo": [ring(0.52, 0.55, 0.26, W, 200, 450), arrow_head((0.22, 0.4), (-0.2, 0.6), 0.16)],
    "redo": [ring(0.48, 0.55, 0.26, W, 90, 340), arrow_head((0.78, 0.4), (0.2, 0.6), 0.16)],
    "fit": [line([(0.2, 0.38), (0.2, 0.2), (0.38, 0.2)], W), line([(0.62, 0.2), (0.8, 0.2), (0.8, 0.38)], W),
            line([(0.8, 0.62), (0.8, 0.8), (0.62, 0.8)], W), line([(0.38, 0.8), (0.2, 0.8), (0.2, 0.62)], W)],
    "compare": [ring(0.5, 0.5, 0.3, W), polygon([(0.5, 0.2)] + [(0.5 + 0.3 * math.cos(math.radians(a)), 0.5 + 0.3 * math.sin(math.radians(a))) for a in range(-90, 91, 10)])],
    "back": [line([(0.6, 0.24), (0.34, 0.5), (0.6, 0.76)], W * 1.2)],
    "mirroring": [polygon([(0.44, 0.25), (0.44, 0.75), (0.18, 0.75)]), line([(0.56, 0.25), (0.56, 0.75), (0.82, 0.75), (0.56, 0.25)], W * 0.7),
                  line([(0.5, 0.15), (0.5, 0.85)], W * 0.4)],
    "restore": [ring(0.5, 0.5, 0.27, W, 30, 320), arrow_head((0.74, 0.66), (0.2, 1.0), 0.16), disc(0.5, 0.5, 0.07)],
    "none": [ring(0.5, 0.5, 0.28, W), line([(0.3, 0.7), (0.7, 0.3)], W)],
    "horizontal": [polygon([(0.44, 0.28), (0.44, 0.72), (0.16, 0.5)]), polygon([(0.56, 0.28), (0.56, 0.72), (0.84, 0.5)])],
    "vertical": [polygon([(0.28, 0.44), (0.72, 0.44), (0.5, 0.16)]), polygon([(0.28, 0.56), (0.72, 0.56), (0.5, 0.84)])],
    "diagonal": [polygon([(0.18, 0.18), (0.46, 0.18), (0.18, 0.46)]), polygon([(0.82, 0.82), (0.54, 0.82), (0.82, 0.54)]),
                 line([(0.3, 0.3), (0.7, 0.7)], W * 0.6)],
    "slideback": [line([(0.78, 0.5), (0.28, 0.5)], W), arrow_head((0.18, 0.5), (-1, 0), 0.16), line([(0.8, 0.3), (0.8, 0.7)], W)],
    "texture": [rect(0.2, 0.2, 0.8, 0.8, W), line([(0.4, 0.2), (0.4, 0.8)], W * 0.6), line([(0.6, 0.2), (0.6, 0.8)], W * 0.6),
                line([(0.2, 0.4), (0.8, 0.4)], W * 0.6), line([(0.2, 0.6), (0.8, 0.6)], W * 0.6)],
    "check": [line([(0.24, 0.52), (0.42, 0.7), (0.78, 0.32)], W * 1.4)],
    "triangle": [polygon([(0.5, 0.0), (1.0, 1.0), (0.0, 1.0)])],
}


def coverage(shapes, x, y, pixels):
    distance = min(shape(x, y) for shape in shapes)
    return max(0.0, min(1.0, 0.5 - distance * pixels))


def icon(glyph, colour, alpha=1.0, backdrop=None, width=SIZE, height=SIZE):
    """The glyph in one colour, optionally on a round backdrop of another colour."""
    shapes = GLYPHS[glyph]

    def pixel(px, py):
        x, y = (px + 0.5) / width, (py + 0.5) / height
        ink = coverage(shapes, x, y, width) * alpha
        base = 0.0
        if backdrop is not None:
            base = max(0.0, min(1.0, 0.5 - (math.hypot(x - 0.5, y - 0.5) - 0.48) * width))
        out_alpha = ink + base * (1 - ink)
        if out_alpha == 0:
            return bytes(4)
        back = backdrop or colour
        mixed = [(c * ink + b * base * (1 - ink)) / out_alpha for c, b in zip(colour, back)]
        return bytes([int(round(c)) for c in mixed] + [int(round(out_alpha * 255))])

    return pixel


def pill(colour, check_colour, width=280, height=80):
    """The apply button: a rounded bar with a check mark."""
    radius = height / 2

    def pixel(px, py):
        x, y = px + 0.5, py + 0.5
        cx = min(max(x, radius), width - radius)
        body = max(0.0, min(1.0, 0.5 - (math.hypot(x - cx, y - radius) - radius)))
        gx, gy = (x - (width - height) / 2) / height, y / height
        ink = coverage(GLYPHS["check"], gx, gy, height) if 0 <= gx <= 1 else 0.0
        if body == 0:
            return bytes(4)
        mixed = [c * ink + b * (1 - ink) for c, b in zip(check_colour, colour)]
        return bytes([int(round(c)) for c in mixed] + [int(round(body * 255))])

    return pixel


# The clone source markers lie on the photo itself and are stretched to the brush or the
# texture box: thin white lines with a dark halo, so they show on light and dark pictures.
MW = 0.022
MARKERS = {
    "Classic": [ring(0.5, 0.5, 0.46, MW), line([(0.5, 0.4), (0.5, 0.6)], MW), line([(0.4, 0.5), (0.6, 0.5)], MW)],
    "Slide-back": [ring(0.5, 0.5, 0.46, MW, 20, 340), line([(0.5, 0.4), (0.5, 0.6)], MW),
                   line([(0.4, 0.5), (0.6, 0.5)], MW), arrow_head((0.9, 0.5), (0.0, -1.0), 0.08)],
    "Texture": [rect(0.03, 0.03, 0.97, 0.97, MW)] + [rect(x, y, x + 0.1, y + 0.1) for x in (0.0, 0.9) for y in (0.0, 0.9)],
}


def marker(name, width=SIZE * 2):
    shapes = MARKERS[name]

    def pixel(px, py):
        x, y = (px + 0.5) / width, (py + 0.5) / width
        distance = min(shape(x, y) for shape in shapes)
        ink = max(0.0, min(1.0, 0.5 - distance * width))
        halo = max(0.0, min(1.0, 0.5 - (distance - MW) * width)) * 0.55
        out_alpha = ink + halo * (1 - ink)
        if out_alpha == 0:
            return bytes(4)
        grey = int(round(255 * ink / out_alpha))
        return bytes([grey, grey, grey, int(round(out_alpha * 255))])

    return pixel


def pictures():
    out = {}
    for name, glyph in [("Quick", "quick"), ("Brush", "brush"), ("Lasso", "lasso"), ("Eraser", "eraser"),
                        ("CloneStamp", "clonestamp"), ("BrushSetting", "brushsetting"), ("Undo", "undo"),
                        ("Redo", "redo"), ("Fit", "fit")]:
        out[name] = icon(glyph, WHITE)
        out[name + "_active"] = icon(glyph, ACCENT)
        out[name + "_deactive"] = icon(glyph, GREY, 0.6)
    out["Compare"] = icon("compare", WHITE)
    out["Back"] = icon("back", WHITE)
    out["apply"] = pill(DISC, GREY)
    out["apply_active"] = pill(ACCENT, WHITE)
    for name, glyph in [("BackBG", "back"), ("RestoreBG", "restore"), ("NoneBG", "none"),
                        ("HorizontalBG", "horizontal"), ("VerticalBG", "vertical"), ("DiagonalBG", "diagonal")]:
        out[name] = icon(glyph, WHITE, backdrop=DISC)
    out["Mirroring"] = icon("mirroring", WHITE, backdrop=DISC)
    out["Mirroring Selected"] = icon("mirroring", WHITE, backdrop=ACCENT)
    out["Brush Selected"] = icon("brush", WHITE, backdrop=ACCENT)
    out["RestoreBG Selected"] = icon("restore", WHITE, backdrop=ACCENT)
    for name, glyph in [("NoneSelected", "none"), ("HorizontalSelected", "horizontal"),
                        ("VerticalSelected", "vertical"), ("DiagonalSelected", "diagonal")]:
        out[name] = icon(glyph, WHITE, backdrop=ACCENT)
    out["CloneClassic"] = icon("clonestamp", WHITE)
    out["CloneSlideBack"] = icon("slideback", WHITE)
    out["CloneTexture"] = icon("texture", WHITE)
    out["CloneTypeCheck"] = icon("check", ACCENT)
    return out


def main():
    os.makedirs(OUT, exist_ok=True)
    sizes = {"apply": (280, 80), "apply_active": (280, 80), "Triangle": (62, 38)}
    drawn = pictures()
    drawn["Triangle"] = icon("triangle", ACCENT, width=62, height=38)
    for name in MARKERS:
        drawn[name] = marker(name)
        sizes[name] = (SIZE * 2, SIZE * 2)
    for name, pixel in drawn.items():
        width, height = sizes.get(name, (SIZE, SIZE))
        # Drawn at twice the point size: the buttons are 40 to 56 points, the pill 140 x 40.
        write_png(os.path.join(OUT, name + "@2x.png"), width, height, pixel)


if __name__ == "__main__":
    main()
