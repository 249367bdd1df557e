#pragma once
// An axis-aligned rectangle in device pixels, with the coverage the scanline rasteriser gives
// it: a sixteenth per sub-scanline inside vertically, the exact covered length horizontally.
// Rectangles are most of what the layer tree draws (backgrounds, pictures, bounds clips), and
// their coverage is 1 everywhere but on the edge pixels, so they need no general rasterising.

#include <vector>

#include "Platform/CoreGraphics/CGPath.h"
#include "Platform/CoreGraphics/CGRasterizer.h"

struct CGDeviceRect {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    // The rectangle when the polygons are exactly one axis-aligned rectangle.
    static bool from(const std::vector<CGPolyline>& polygons, CGDeviceRect& out);

    bool isPixelAligned() const;
    // Sub-scanlines of row y inside.
    int samplesInRow(int y) const;

    // One row as the rasteriser covers it: the first and last pixel, and one value between.
    struct Row {
        int x0 = 0, x1 = 0;  // half-open; empty when nothing is covered
        float first = 0, inner = 0, last = 0;
        float at(int x) const { return x == x0 ? first : (x == x1 - 1 ? last : inner); }
    };
    // A row with `samples` sub-scanlines inside, the edges clamped to [left, right), with the
    // rasteriser's own float sums.
    Row row(int samples, int left, int right) const;

    // The pixels it touches inside box (rows with no sub-scanline inside left out).
    CGPixelBox pixels(const CGPixelBox& box) const;
    // The pixels it covers entirely.
    CGPixelBox interior() const;
};
