/*
 * Rectangle arithmetic on whole pixels: it rounds rectangles inward, cuts one from another,
 * intersects lists and sums areas. The two-rectangle cut is the base for the rounded-corner bands
 * and for cutting a whole list. Its pieces never overlap, and the area sum relies on that, since
 * it would count a shared pixel twice.
 */
#include "Platform/QuartzCore/CAPixelRegion.h"

#include <cmath>

namespace {

bool blank(const CGRect& r) { return r.isNull() || r.width() <= 0 || r.height() <= 0; }

CGRect span(CGFloat x0, CGFloat y0, CGFloat x1, CGFloat y1) { return {x0, y0, x1 - x0, y1 - y0}; }

}  // namespace

// Edges round inward: 0.2 to 3.7 becomes 1 to 3, while 0.2 to 0.9 becomes 1 to 0 and gives null.
CGRect CAPixelsInside(const CGRect& r) {
    if (r.isNull()) return CGRect::null();
    const CGFloat x0 = std::ceil(r.minX()), y0 = std::ceil(r.minY());
    const CGFloat x1 = std::floor(r.maxX()), y1 = std::floor(r.maxY());
    return x1 > x0 && y1 > y0 ? span(x0, y0, x1, y1) : CGRect::null();
}

CAPixelRegion CASolidPixels(const CGRect& r, CGFloat radius) {
    const CGRect all = CAPixelsInside(r);
    if (blank(all)) return {};
    if (radius <= 0) return {all};
    // The corner squares are left out whole: their inner pixels are few.
    const CGRect tall = CAPixelsInside(r.insetBy(radius, 0)), wide = CAPixelsInside(r.insetBy(0, radius));
    if (blank(tall)) return blank(wide) ? CAPixelRegion{} : CAPixelRegion{wide};
    CAPixelRegion bands{tall};
    // For a 10 by 10 square at the origin with radius 2, tall spans x 2 to 8, and the cut adds x 0
    // to 2 and 8 to 10, both at y 2 to 8.
    for (const CGRect& side : CASubtract(wide, tall)) bands.push_back(side);
    return bands;
}

CAPixelRegion CASubtract(const CGRect& a, const CGRect& b) {
    if (blank(a)) return {};
    const CGRect cut = a.intersection(b);
    if (blank(cut)) return {a};
    CAPixelRegion out;
    auto keep = [&out](const CGRect& r) {
        if (!blank(r)) out.push_back(r);
    };
    // The strips above and below take the full width of a, so the side pieces span only the cut's
    // height.
    keep(span(a.minX(), a.minY(), a.maxX(), cut.minY()));
    keep(span(a.minX(), cut.maxY(), a.maxX(), a.maxY()));
    keep(span(a.minX(), cut.minY(), cut.minX(), cut.maxY()));
    keep(span(cut.maxX(), cut.minY(), a.maxX(), cut.maxY()));
    return out;
}

CAPixelRegion CASubtract(const CGRect& a, const CAPixelRegion& b) {
    CAPixelRegion left{a};
    // Each hole cuts only what earlier holes left, so holes may overlap.
    for (const CGRect& hole : b) {
        CAPixelRegion next;
        for (const CGRect& piece : left)
            for (const CGRect& rest : CASubtract(piece, hole)) next.push_back(rest);
        left.swap(next);
    }
    return left;
}

CAPixelRegion CAIntersect(const CAPixelRegion& a, const CAPixelRegion& b) {
    CAPixelRegion out;
    for (const CGRect& x : a)
        for (const CGRect& y : b)
            if (const CGRect both = x.intersection(y); !blank(both)) out.push_back(both);
    return out;
}

double CAArea(const CAPixelRegion& region) {
    double sum = 0;
    for (const CGRect& r : region) sum += r.width() * r.height();
    return sum;
}
