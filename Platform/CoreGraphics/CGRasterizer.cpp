/*
 * Turns polygons into rows of pixel coverage. addEdge(), addPolygons() and addRect() collect
 * edges; render() sorts them in place, sweeps down the rows inside the box and calls the sink at
 * most once per row with a span of coverage values. Each row is sampled on one or more horizontal
 * lines, while horizontal coverage is computed exactly on each line. Rendering does not empty the
 * edge list.
 */
#include "Platform/CoreGraphics/CGRasterizer.h"

#include <algorithm>
#include <cmath>

namespace {
// Where an edge meets a sample line, with the winding step it causes.
struct Crossing {
    double x;
    int dir;
};
}  // namespace

// Boxes that do not overlap give a result whose end is at or before its start.
CGPixelBox CGPixelBox::intersection(const CGPixelBox& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
}

// Stores the edge top to bottom and keeps the original direction in dir. Horizontal edges meet no
// sample line and would divide by zero in the slope; non-finite ones are dropped too.
void CGRasterizer::addEdge(CGPoint a, CGPoint b) {
    if (a.y == b.y || !std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y))
        return;
    int dir = 1;
    if (a.y > b.y) {
        std::swap(a, b);
        dir = -1;
    }
    edges_.push_back({a.x, a.y, b.x, b.y, (b.x - a.x) / (b.y - a.y), dir});
}

void CGRasterizer::addPolygons(const std::vector<CGPolyline>& polygons) {
    for (const CGPolyline& poly : polygons) {
        const std::vector<CGPoint>& p = poly.points;
        for (std::size_t i = 0; i + 1 < p.size(); ++i) addEdge(p[i], p[i + 1]);
        // Closes the polygon regardless of its closed flag, as filling needs a full outline. Two
        // points enclose no area, so they get no return edge.
        if (p.size() > 2) addEdge(p.back(), p.front());
    }
}

void CGRasterizer::addRect(double x0, double y0, double x1, double y1) {
    addPolygons({{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, true}});
}

void CGRasterizer::render(const CGPixelBox& box, CGPathFillRule rule, bool antialias, const SpanSink& sink) {
    if (edges_.empty() || box.isEmpty()) return;
    // Order by top lets the sweep admit edges with a single advancing index. active holds pointers
    // into edges_, so the sink must not add edges while rendering.
    std::sort(edges_.begin(), edges_.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
    double top = edges_.front().y0, bottom = edges_.front().y1;
    for (const Edge& e : edges_) bottom = std::max(bottom, e.y1);
    // Clamp in floating point first: coordinates may lie far outside the bitmap.
    const int y0 = static_cast<int>(std::max<double>(box.y0, std::floor(top)));
    const int y1 = static_cast<int>(std::min<double>(box.y1, std::ceil(bottom)));
    if (y0 >= y1) return;

    const int width = box.x1 - box.x0;
    // Coverage deltas: one cell beyond the box so the closing deposit always lands.
    std::vector<float> acc(static_cast<std::size_t>(width) + 2, 0.0f);
    std::vector<float> coverage(static_cast<std::size_t>(width) + 1, 0.0f);
    std::vector<const Edge*> active;
    std::vector<Crossing> crossings;
    std::size_t next = 0;
    const int samples = antialias ? kSubScanlines : 1;
    const float weight = 1.0f / samples;
    const double left = box.x0, right = box.x1;

    for (int y = y0; y < y1; ++y) {
        // Retire finished edges, admit the ones that start in this row.
        active.erase(std::remove_if(active.begin(), active.end(), [y](const Edge* e) { return e->y1 <= y; }),
                     active.end());
        while (next < edges_.size() && edges_[next].y0 < y + 1) {
            if (edges_[next].y1 > y) active.push_back(&edges_[next]);
            ++next;
        }
        if (active.empty()) continue;
        int lo = width, hi = -1;
        for (int s = 0; s < samples; ++s) {
            const double sy = y + (s + 0.5) / samples;
            crossings.clear();
            // The half-open test makes an edge's end belong to the next edge, so a shared vertex
            // on a sample line is not counted twice.
            for (const Edge* e : active)
                if (e->y0 <= sy && sy < e->y1) crossings.push_back({e->x0 + (sy - e->y0) * e->slope, e->dir});
            if (crossings.size() < 2) continue;
            std::sort(crossings.begin(), crossings.end(), [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
            int winding = 0;
            double start = 0;
            for (const Crossing& c : crossings) {
                const bool wasInside = rule == CGPathFillRule::winding ? winding != 0 : (winding & 1) != 0;
                winding += c.dir;
                const bool inside = rule == CGPathFillRule::winding ? winding != 0 : (winding & 1) != 0;
                if (inside == wasInside) continue;
                if (inside) {
                    start = c.x;
                    continue;
                }
                double xa = std::clamp(start, left, right), xb = std::clamp(c.x, left, right);
                if (!antialias) {
                    // Without antialiasing, span ends snap to whole pixels, so a pixel is filled
                    // according to its centre: a start of 2.3 includes pixel 2, a start of 2.6
                    // does not.
                    xa = std::floor(xa + 0.5);
                    xb = std::floor(xb + 0.5);
                }
                if (xb <= xa) continue;
                xa -= left;
                xb -= left;
                const int ia = static_cast<int>(xa), ib = static_cast<int>(xb);
                const float fa = static_cast<float>(xa - ia), fb = static_cast<float>(xb - ib);
                // Deposits changes in coverage that the running sum below turns into values. At
                // weight 1, a span from 1.25 to 3.5 adds 0.75 and 0.25 at cells 1 and 2 and takes
                // 0.5 at cells 3 and 4, which sums to 0.75, 1, 0.5 and 0.
                acc[ia] += weight * (1 - fa);
                acc[ia + 1] += weight * fa;
                acc[ib] -= weight * (1 - fb);
                acc[ib + 1] -= weight * fb;
                lo = std::min(lo, ia);
                hi = std::max(hi, std::min(ib, width - 1));
            }
        }
        if (hi < lo) continue;
        float sum = 0;
        for (int x = lo; x <= hi; ++x) {
            sum += acc[x];
            // The clamp absorbs float rounding from the summed weights.
            coverage[x - lo] = std::min(1.0f, std::max(0.0f, sum));
        }
        // Deposits can reach past hi, up to the spare cells, so clearing runs to the end;
        // leftovers would leak into the next row.
        std::fill(acc.begin() + lo, acc.end(), 0.0f);
        // The end column is exclusive, and coverage[0] belongs to the first column passed. The
        // buffer is reused for the next row.
        sink(y, box.x0 + lo, box.x0 + hi + 1, coverage.data());
    }
}
