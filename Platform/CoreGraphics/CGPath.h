#pragma once
// Vector paths: subpaths of lines, quadratic and cubic curves, arcs, rectangles and ellipses.
// The same class serves as the platform's immutable and mutable path.

#include <vector>

#include "Platform/CoreGraphics/CGAffineTransform.h"
#include "Platform/CoreGraphics/CGGeometry.h"

enum class CGPathFillRule { winding, evenOdd };
enum class CGLineCap { butt, round, square };
enum class CGLineJoin { miter, round, bevel };

enum class CGPathElementType { moveToPoint, addLineToPoint, addQuadCurveToPoint, addCurveToPoint, closeSubpath };

struct CGPathElement {
    CGPathElementType type;
    CGPoint points[3];  // end point last: line {p}, quad {c, p}, cubic {c1, c2, p}
};

// A flattened subpath (device-ready polygon or polyline).
struct CGPolyline {
    std::vector<CGPoint> points;
    bool closed = false;
};

class CGPath {
public:
    bool isEmpty() const { return elements_.empty(); }
    const std::vector<CGPathElement>& elements() const { return elements_; }
    // The point where the next segment starts; zero when the path is empty.
    CGPoint currentPoint() const { return current_; }
    // Smallest rectangle holding every point, control points included.
    CGRect boundingBox() const;
    // The bounding box of the curves themselves.
    CGRect boundingBoxOfPath() const;

    void move(CGPoint to);
    void addLine(CGPoint to);
    void addLines(const std::vector<CGPoint>& between);
    void addQuadCurve(CGPoint to, CGPoint control);
    void addCurve(CGPoint to, CGPoint control1, CGPoint control2);
    // Angles in radians; "clockwise" is meant in a y-up space, as on the platform.
    void addArc(CGPoint center, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise);
    void addRect(const CGRect& rect);
    void addEllipse(const CGRect& rect);
    void addRoundedRect(const CGRect& rect, CGFloat cornerWidth, CGFloat cornerHeight);
    void addPath(const CGPath& path, const CGAffineTransform& transform = CGAffineTransform::identity());
    void closeSubpath();
    // Adds one element, its points transformed.
    void append(const CGPathElement& element, const CGAffineTransform& transform);

    CGPath copy(const CGAffineTransform& transform) const;
    // The outline of the stroke, to be filled with the winding rule.
    // tolerance: how far the flattened outline may stray from the true one.
    CGPath copyStroking(CGFloat lineWidth, CGLineCap cap, CGLineJoin join, CGFloat miterLimit,
                        CGFloat tolerance = 0.05) const;
    CGPath copyDashing(CGFloat phase, const std::vector<CGFloat>& lengths) const;
    bool contains(CGPoint point, CGPathFillRule rule = CGPathFillRule::winding) const;

    // Subpaths turned into polylines after the transform, within tolerance (device units).
    std::vector<CGPolyline> flattened(const CGAffineTransform& transform, CGFloat tolerance = 0.1) const;

private:
    std::vector<CGPathElement> elements_;
    CGPoint current_;
    CGPoint subpathStart_;
    bool hasCurrent_ = false;
};

using CGMutablePath = CGPath;
