#!/usr/bin/env python3
"""Draws the shell's pictures into Resources/Images/Shell: the 45 frames of the save
confirmation's check mark ("DoneAnimation__00" ... "DoneAnimation__44", and the still
"DoneAnimation__0" the card shows before they play), the success
banner's sign ("Net_Success"), the "none" cell's sign ("NoneIcon") and the review card's
star ("ReviewStar").

The PNGs are committed, so the build never runs this; run it again after changing a shape:
    python3 tools/ShellPictures/draw_shell_pictures.py
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
# One PNG writer for the resource generators.
sys.path.insert(0, os.path.join(HERE, "..", "BrushPictures"))
from draw_brush_pictures import write_png  # noqa: E402
OUT = os.path.join(HERE, "..", "..", "Resources", "Images", "Shell")

ACCENT = (0x7B, 0x61, 0xFF)
GREEN = (0x2E, 0xC2, 0x5B)
WHITE = (255, 255, 255)
GREY = (0xC7, 0xC7, 0xCC)
DONE_FRAMES = 45
DONE_SIZE = 150


def coverage(distance, half_width):
    """Anti-aliased coverage of a stroke or shape edge one pixel wide."""
    return max(0.0, min(1.0, half_width - distance + 0.5))


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length2))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def partial_polyline(points, progress):
    """The first `progress` (0...1) of the polyline's length, as segments."""
    lengths = [math.dist(points[i], points[i + 1]) for i in range(len(points) - 1)]
    remaining = progress * sum(lengths)
    segments = []
    for i, length in enumerate(lengths):
        if remaining <= 0:
            break
        (ax, ay), (bx, by) = points[i], points[i + 1]
        t = min(1.0, remaining / length)
        segments.append((ax, ay, ax + (bx - ax) * t, ay + (by - ay) * t))
        remaining -= length
    return segments


def over(colour_a, alpha_a, colour_b, alpha_b):
    """Colour a over colour b, straight alpha."""
    alpha = alpha_a + alpha_b * (1 - alpha_a)
    if alpha == 0:
        return (0, 0, 0), 0.0
    mixed = tuple((ca * alpha_a + cb * alpha_b * (1 - alpha_a)) / alpha for ca, cb in zip(colour_a, colour_b))
    return mixed, alpha


def rgba(colour, alpha):
    return bytes([int(round(c)) for c in colour] + [int(round(alpha * 255))])


def done_frame(index):
    """A ring that sweeps round, then a check mark that draws itself inside it."""
    t = index / (DONE_FRAMES - 1)
    ring = min(1.0, t / 0.45)
    check = max(0.0, min(1.0, (t - 0.4) / 0.45))
    c = DONE_SIZE / 2
    radius, ring_half = 60.0, 5.0
    check_points = [(c - 28, c + 2), (c - 8, c + 22), (c + 30, c - 20)]
    strokes = partial_polyline(check_points, check)
    sweep = ring * 2 * math.pi

    def pixel(x, y):
        px, py = x + 0.5, y + 0.5
        # Angle clockwise from the top, as the ring sweeps.
        angle = math.atan2(px - c, -(py - c)) % (2 * math.pi)
        ring_alpha = 0.0
        if ring > 0:
            if angle <= sweep:
                ring_alpha = coverage(abs(math.hypot(px - c, py - c) - radius), ring_half)
            else:
                # Round caps at both ends of the arc.
                for end in (0.0, sweep):
                    ex, ey = c + radius * math.sin(end), c - radius * math.cos(end)
                    ring_alpha = max(ring_alpha, coverage(math.hypot(px - ex, py - ey), ring_half))
        check_alpha = 0.0
        for segment in strokes:
            check_alpha = max(check_alpha, coverage(segment_distance(px, py, *segment), 7.0))
        colour, alpha = over(WHITE, check_alpha, GREEN, ring_alpha)
        return rgba(colour, alpha)

    return pixel


def success_sign(size=84):
    """A white disc with a green check mark."""
    c = size / 2
    points = [(c - 17, c + 1), (c - 5, c + 13), (c + 18, c - 12)]
    segments = partial_polyline(points, 1.0)

    def pixel(x, y):
        px, py = x + 0.5, y + 0.5
        disc = coverage(math.hypot(px - c, py - c) - (c - 3), 0.0)
        mark = max(coverage(segment_distance(px, py, *s), 5.0) for s in segments)
        colour, alpha = over(GREEN, mark * disc, WHITE, disc)
        return rgba(colour, alpha)

    return pixel


def none_sign(size=96):
    """A ring crossed by a diagonal bar: no content."""
    c = size / 2
    radius = c - 10
    k = radius / math.sqrt(2)

    def pixel(x, y):
        px, py = x + 0.5, y + 0.5
        ring = coverage(abs(math.hypot(px - c, py - c) - radius), 4.0)
        bar = coverage(segment_distance(px, py, c - k, c + k, c + k, c - k), 4.0)
        return rgba(GREY, max(ring, bar))

    return pixel


def star(size=192):
    """A five-pointed star, supersampled 4 × 4."""
    c = size / 2
    outer, inner = c - 8, (c - 8) * 0.45
    points = []
    for i in range(10):
        r = outer if i % 2 == 0 else inner
        a = -math.pi / 2 + i * math.pi / 5
        points.append((c + r * math.cos(a), c + r * math.sin(a)))

    def inside(px, py):
        hit = False
        for i in range(len(points)):
            (ax, ay), (bx, by) = points[i], points[i - 1]
            if (ay > py) != (by > py) and px < ax + (py - ay) * (bx - ax) / (by - ay):
                hit = not hit
        return hit

    def pixel(x, y):
        samples = sum(inside(x + (i + 0.5) / 4, y + (j + 0.5) / 4) for i in range(4) for j in range(4))
        return rgba(ACCENT, samples / 16)

    return pixel


def main():
    os.makedirs(OUT, exist_ok=True)
    for i in range(DONE_FRAMES):
        write_png(os.path.join(OUT, "DoneAnimation__%02d.png" % i), DONE_SIZE, DONE_SIZE, done_frame(i))
    # The still is the first frame, so the animation starts without a jump.
    write_png(os.path.join(OUT, "DoneAnimation__0.png"), DONE_SIZE, DONE_SIZE, done_frame(0))
    write_png(os.path.join(OUT, "Net_Success.png"), 84, 84, success_sign())
    write_png(os.path.join(OUT, "NoneIcon.png"), 96, 96, none_sign())
    write_png(os.path.join(OUT, "ReviewStar.png"), 192, 192, star())


if __name__ == "__main__":
    main()
