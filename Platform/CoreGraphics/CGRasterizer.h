#pragma once
// Anti-aliased scan conversion of polygons in device pixels. Each pixel row is sampled
// on 16 sub-scanlines; along a sub-scanline the covered length of every pixel is exact,
// so horizontal edges come out smooth and vertical ones exact.

#include <functional>
#include <vector>

#include "Platform/CoreGraphics/CGPath.h"

struct CGPixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // half-open
    bool isEmpty() const { return x1 <= x0 || y1 <= y0; }
    CGPixelBox intersection(const CGPixelBox& o) const;
};

class CGRasterizer {
public:
    static constexpr int kSubScanlines = 16;

    // Spans: row y, columns [x0, x1), coverage 0...1 per column (may be modified by the callee).
    using SpanSink = std::function<void(int y, int x0, int x1, float* coverage)>;

    // Every polyline is taken as a closed polygon.
    void addPolygons(const std::vector<CGPolyline>& polygons);
    void addRect(double x0, double y0, double x1, double y1);
    bool isEmpty() const { return edges_.empty(); }

    // Calls sink for every row of the box that the polygons touch.
    void render(const CGPixelBox& box, CGPathFillRule rule, bool antialias, const SpanSink& sink);

private:
    struct Edge {
        double x0, y0, x1, y1;
        double slope;
        int dir;
    };
    void addEdge(CGPoint a, CGPoint b);

    std::vector<Edge> edges_;
};
