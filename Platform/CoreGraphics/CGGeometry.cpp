/*
 * Implements the rectangle algebra and the affine mapping of points, sizes and rectangles. Most
 * operations work from the min and max edges, so a negative width or height gives the same area as
 * its positive form. The null rectangle is marked by an infinite origin and is handled before any
 * arithmetic, where infinity minus infinity would give NaN. It passes through transforms and
 * insets unchanged and is the neutral element of a union.
 */
#include "Platform/CoreGraphics/CGGeometry.h"

#include "Platform/CoreGraphics/CGAffineTransform.h"

namespace {
constexpr CGFloat kInf = std::numeric_limits<CGFloat>::infinity();
}

CGPoint CGPoint::applying(const CGAffineTransform& t) const {
    return {t.a * x + t.c * y + t.tx, t.b * x + t.d * y + t.ty};
}

// A size is a displacement, so the translation is left out.
CGSize CGSize::applying(const CGAffineTransform& t) const {
    return {t.a * width + t.c * height, t.b * width + t.d * height};
}

CGRect CGRect::null() { return CGRect(kInf, kInf, 0, 0); }

CGRect CGRect::infinite() {
    // A quarter of the maximum keeps the width and the far edge finite, so this rectangle is not
    // taken for null.
    const CGFloat big = std::numeric_limits<CGFloat>::max() / 4;
    return CGRect(-big, -big, 2 * big, 2 * big);
}

bool CGRect::isNull() const { return std::isinf(origin.x) || std::isinf(origin.y); }

bool CGRect::isInfinite() const { return *this == infinite(); }

CGRect CGRect::standardized() const {
    if (isNull()) return *this;
    return CGRect(minX(), minY(), width(), height());
}

CGRect CGRect::integral() const {
    if (isNull()) return *this;
    // Rounds outwards: x from 1.2 to 3.7 becomes 1 to 4, width 3.
    const CGFloat x0 = std::floor(minX()), y0 = std::floor(minY());
    return CGRect(x0, y0, std::ceil(maxX()) - x0, std::ceil(maxY()) - y0);
}

CGRect CGRect::insetBy(CGFloat dx, CGFloat dy) const {
    if (isNull()) return *this;
    CGRect r = standardized();
    r = CGRect(r.origin.x + dx, r.origin.y + dy, r.size.width - 2 * dx, r.size.height - 2 * dy);
    // Width 10 inset by 5 leaves a valid zero-width rectangle; by 6 it would be -2 and gives null.
    // Negative insets grow the rectangle.
    return (r.size.width < 0 || r.size.height < 0) ? null() : r;
}

CGRect CGRect::offsetBy(CGFloat dx, CGFloat dy) const {
    if (isNull()) return *this;
    return CGRect(origin.x + dx, origin.y + dy, size.width, size.height);
}

CGRect CGRect::intersection(const CGRect& o) const {
    if (isNull() || o.isNull()) return null();
    const CGFloat x0 = std::max(minX(), o.minX()), x1 = std::min(maxX(), o.maxX());
    const CGFloat y0 = std::max(minY(), o.minY()), y1 = std::min(maxY(), o.maxY());
    // Rectangles that only touch give a zero-size result, not null, so callers should test
    // isEmpty().
    if (x1 < x0 || y1 < y0) return null();
    return CGRect(x0, y0, x1 - x0, y1 - y0);
}

CGRect CGRect::unionWith(const CGRect& o) const {
    if (isNull()) return o.standardized();
    if (o.isNull()) return standardized();
    const CGFloat x0 = std::min(minX(), o.minX()), y0 = std::min(minY(), o.minY());
    return CGRect(x0, y0, std::max(maxX(), o.maxX()) - x0, std::max(maxY(), o.maxY()) - y0);
}

bool CGRect::contains(const CGPoint& p) const {
    // The max edges are excluded, so a point on the border shared by two adjacent rectangles
    // belongs to one of them.
    return !isEmpty() && p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
}

bool CGRect::contains(const CGRect& r) const {
    // Edges are inclusive here, so a rectangle contains itself.
    return !isNull() && !r.isNull() && r.minX() >= minX() && r.maxX() <= maxX() && r.minY() >= minY() &&
           r.maxY() <= maxY();
}

CGRect CGRect::applying(const CGAffineTransform& t) const {
    if (isNull()) return *this;
    // Rotation can make any corner the extreme one. A quarter turn (x, y) to (-y, x) takes (0, 0,
    // 2, 1) to (-1, 0, 1, 2).
    const CGPoint corners[4] = {{minX(), minY()}, {maxX(), minY()}, {minX(), maxY()}, {maxX(), maxY()}};
    CGFloat x0 = kInf, y0 = kInf, x1 = -kInf, y1 = -kInf;
    for (const CGPoint& c : corners) {
        const CGPoint p = c.applying(t);
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    return CGRect(x0, y0, x1 - x0, y1 - y0);
}
