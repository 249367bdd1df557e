/*
 * Defines plain value types that are copied freely and start at zero. CGRect stores its origin and
 * size as given, negative sizes included, and the edge accessors sort out the sign on each call.
 * Code that reads origin and size directly therefore has to standardize first or cope with
 * negative extents. Equality compares the stored fields, whereas emptiness and intersection look
 * at the area covered.
 */
#pragma once
// Points, sizes and rectangles in 64-bit floats, with the platform's rectangle helpers.

#include <algorithm>
#include <cmath>
#include <limits>

using CGFloat = double;

// A declaration is enough, as transforms are only taken by reference here.
struct CGAffineTransform;

struct CGPoint {
    CGFloat x = 0;
    CGFloat y = 0;

    static CGPoint zero() { return {}; }
    CGPoint applying(const CGAffineTransform& t) const;
    bool operator==(const CGPoint& o) const { return x == o.x && y == o.y; }
    bool operator!=(const CGPoint& o) const { return !(*this == o); }
};

struct CGSize {
    CGFloat width = 0;
    CGFloat height = 0;

    static CGSize zero() { return {}; }
    CGSize applying(const CGAffineTransform& t) const;
    bool operator==(const CGSize& o) const { return width == o.width && height == o.height; }
    bool operator!=(const CGSize& o) const { return !(*this == o); }
};

struct CGVector {
    CGFloat dx = 0;
    CGFloat dy = 0;
};

struct CGRect {
    CGPoint origin;
    CGSize size;

    CGRect() = default;
    CGRect(CGPoint o, CGSize s) : origin(o), size(s) {}
    CGRect(CGFloat x, CGFloat y, CGFloat w, CGFloat h) : origin{x, y}, size{w, h} {}

    static CGRect zero() { return {}; }
    // The rectangle that stands for "no rectangle" (the empty intersection).
    static CGRect null();
    static CGRect infinite();

    // Helpers work on the standardized rectangle, as the platform's do.
    CGFloat minX() const { return std::min(origin.x, origin.x + size.width); }
    // With origin.x 10 and width -4, minX() is 6, maxX() is 10 and width() is 4.
    CGFloat maxX() const { return std::max(origin.x, origin.x + size.width); }
    // Needs no sorting: half a signed width leads to the middle from either edge.
    CGFloat midX() const { return origin.x + size.width / 2; }
    CGFloat minY() const { return std::min(origin.y, origin.y + size.height); }
    CGFloat maxY() const { return std::max(origin.y, origin.y + size.height); }
    CGFloat midY() const { return origin.y + size.height / 2; }
    CGFloat width() const { return std::fabs(size.width); }
    CGFloat height() const { return std::fabs(size.height); }

    bool isNull() const;
    bool isInfinite() const;
    // Null is always empty, but an empty rectangle with a finite origin is not null and still has
    // a position, which unionWith() takes into account.
    bool isEmpty() const { return isNull() || size.width == 0 || size.height == 0; }

    CGRect standardized() const;
    CGRect integral() const;
    CGRect insetBy(CGFloat dx, CGFloat dy) const;
    CGRect offsetBy(CGFloat dx, CGFloat dy) const;
    CGRect intersection(const CGRect& other) const;
    CGRect unionWith(const CGRect& other) const;
    // Sharing just an edge or a corner does not count, because that overlap has no area.
    bool intersects(const CGRect& other) const { return !intersection(other).isEmpty(); }
    bool contains(const CGPoint& p) const;
    bool contains(const CGRect& r) const;
    // The bounding box of the transformed rectangle.
    CGRect applying(const CGAffineTransform& t) const;

    // (10, 0, -10, 5) and (0, 0, 10, 5) cover the same area but compare unequal; standardize both
    // to compare areas.
    bool operator==(const CGRect& o) const { return origin == o.origin && size == o.size; }
    bool operator!=(const CGRect& o) const { return !(*this == o); }
};
