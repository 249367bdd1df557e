/*
 * Recognises a path made of one axis-aligned rectangle and works out its coverage directly,
 * without general rasterising. from() fills in the edges, samplesInRow() gives the vertical part
 * as a count of sub-scanlines, and row() turns such a count into horizontal coverage. pixels() and
 * interior() use the same count to trim their boxes. Sample positions and float sums must stay in
 * step with CGRasterizer, or one shape would differ between the two routes.
 */
#include "Platform/CoreGraphics/CGDeviceRect.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kSamples = CGRasterizer::kSubScanlines;

}  // namespace

bool CGDeviceRect::from(const std::vector<CGPolyline>& polygons, CGDeviceRect& out) {
    if (polygons.size() != 1) return false;
    std::vector<CGPoint> p = polygons[0].points;
    // A closing point on the start adds no edge.
    if (p.size() == 5 && p[4].x == p[0].x && p[4].y == p[0].y) p.pop_back();
    if (p.size() != 4) return false;
    // The outline may start along x or along y. The comparisons are exact, so a corner that is off
    // by rounding makes the shape a general polygon.
    const bool horizontalFirst = p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x;
    const bool verticalFirst = p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y;
    if (!horizontalFirst && !verticalFirst) return false;
    // NaN already fails the equalities above, but equal infinities pass them.
    for (const CGPoint& q : p)
        if (!std::isfinite(q.x) || !std::isfinite(q.y)) return false;
    // p[0] and p[2] are opposite corners, so either winding and any starting corner give ordered
    // edges.
    out.x0 = std::min(p[0].x, p[2].x);
    out.x1 = std::max(p[0].x, p[2].x);
    out.y0 = std::min(p[0].y, p[2].y);
    out.y1 = std::max(p[0].y, p[2].y);
    return true;
}

bool CGDeviceRect::isPixelAligned() const {
    return x0 == std::floor(x0) && x1 == std::floor(x1) && y0 == std::floor(y0) && y1 == std::floor(y1);
}

int CGDeviceRect::samplesInRow(int y) const {
    if (y0 <= y && y + 1 <= y1) return kSamples;
    // The same sample positions as the rasteriser's, so the counts agree.
    int inside = 0;
    for (int s = 0; s < kSamples; ++s) {
        const double sy = y + (s + 0.5) / kSamples;
        // Half-open, so rectangles sharing an edge never both count a sample. With y0 = 2.5, row 2
        // counts the centres from 2.53125 on: 8 of 16.
        inside += y0 <= sy && sy < y1;
    }
    return inside;
}

CGDeviceRect::Row CGDeviceRect::row(int samples, int left, int right) const {
    Row out;
    double a = std::clamp<double>(x0, left, right), b = std::clamp<double>(x1, left, right);
    if (samples == 0 || b <= a) return out;
    // The rasteriser's deposits, sample by sample in its order, into the four cells they touch.
    a -= left;
    b -= left;
    const int ia = static_cast<int>(a), ib = static_cast<int>(b);
    const float fa = static_cast<float>(a - ia), fb = static_cast<float>(b - ib);
    const float weight = 1.0f / kSamples;
    float acc[4] = {0, 0, 0, 0};  // cells ia, ia + 1, ib, ib + 1 (ib may be ia or ia + 1)
    auto cell = [&](int x) -> float& { return x == ia ? acc[0] : x == ia + 1 ? acc[1] : x == ib ? acc[2] : acc[3]; };
    for (int s = 0; s < samples; ++s) {
        // Each edge deposits a change in coverage, split over two cells by its fraction. For edges
        // 2.25 and 5.5 with all samples inside, cells 2, 3, 5 and 6 get 0.75, 0.25, -0.5 and -0.5,
        // so the running sums give first 0.75, inner 1, last 0.5.
        cell(ia) += weight * (1 - fa);
        cell(ia + 1) += weight * fa;
        cell(ib) -= weight * (1 - fb);
        cell(ib + 1) -= weight * fb;
    }
    const int width = right - left;
    // An edge clamped to right gives ib == width, a cell beyond the last pixel.
    const int hi = std::min(ib, width - 1);
    out.x0 = left + ia;
    out.x1 = left + hi + 1;
    auto clamp01 = [](float v) { return std::min(1.0f, std::max(0.0f, v)); };
    // Running sums along the row, as the rasteriser adds them up.
    float sum = acc[0];
    out.first = clamp01(sum);
    if (hi == ia) {
        out.inner = out.last = out.first;
        return out;
    }
    sum += cell(ia + 1);
    out.inner = clamp01(sum);
    // When ib is ia + 1, its deposit is already in inner.
    out.last = hi == ib && ib > ia + 1 ? clamp01(sum + acc[2]) : out.inner;
    return out;
}

CGPixelBox CGDeviceRect::pixels(const CGPixelBox& box) const {
    // Clamp in floating point first: the rectangle may lie far outside the bitmap.
    CGPixelBox out{static_cast<int>(std::max<double>(box.x0, std::floor(x0))),
                   static_cast<int>(std::max<double>(box.y0, std::floor(y0))),
                   static_cast<int>(std::min<double>(box.x1, std::ceil(x1))),
                   static_cast<int>(std::min<double>(box.y1, std::ceil(y1)))};
    if (out.isEmpty()) return {};
    while (out.y0 < out.y1 && samplesInRow(out.y0) == 0) ++out.y0;
    while (out.y1 > out.y0 && samplesInRow(out.y1 - 1) == 0) --out.y1;
    return out.isEmpty() ? CGPixelBox{} : out;
}

CGPixelBox CGDeviceRect::interior() const {
    auto toInt = [](double v) { return static_cast<int>(std::clamp(v, -1e9, 1e9)); };
    // x rounds inwards, but y rounds outwards and is then trimmed by samples: y0 = 2.02 still
    // covers row 2 fully, its first centre being 2.03125. A rectangle within one pixel column can
    // return x0 above x1.
    CGPixelBox out{toInt(std::ceil(x0)), toInt(std::floor(y0)), toInt(std::floor(x1)), toInt(std::ceil(y1))};
    while (out.y0 < out.y1 && samplesInRow(out.y0) < kSamples) ++out.y0;
    while (out.y1 > out.y0 && samplesInRow(out.y1 - 1) < kSamples) --out.y1;
    return out;
}

