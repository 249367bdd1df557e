/*
 * Records paths as a list of elements and derives everything else from it: polylines, boxes,
 * dashes, stroke outlines and hit tests. The building methods keep current_, subpathStart_ and
 * hasCurrent_ in step with elements_ and make sure the list begins with a move. Queries and
 * conversions that need the true shape first call flattened() and then work on straight segments
 * only. A stroke comes out as many overlapping polygons of one orientation, so it has to be filled
 * with the winding rule; dashing yields open lines, so it comes before stroking.
 */
#include "Platform/CoreGraphics/CGPath.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr CGFloat kPi = 3.14159265358979323846;

CGPoint mid(CGPoint a, CGPoint b, CGFloat t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
CGFloat length(CGFloat x, CGFloat y) { return std::sqrt(x * x + y * y); }

// The gap between a curve and its chords shrinks with the square of the piece count, hence the
// square root. For a quadratic with deviation 40, factor 0.25 and tolerance 0.1 this gives
// sqrt(100) = 10 pieces.
int subdivisions(CGFloat deviation, CGFloat factor, CGFloat tolerance) {
    const CGFloat n = std::ceil(std::sqrt(deviation * factor / tolerance));
    // Written as a negation so that NaN, as well as a straight curve's 0, yields one piece.
    if (!(n >= 1)) return 1;
    // The cap is applied before the cast, since converting an infinite or huge value to int is
    // undefined.
    return n > 1000 ? 1000 : static_cast<int>(n);
}

// Appends points after p0, which the caller already has in out. The second difference of the
// control points is constant along a quadratic, so one length bounds the error everywhere.
void appendQuad(std::vector<CGPoint>& out, CGPoint p0, CGPoint c, CGPoint p1, CGFloat tolerance) {
    const int n = subdivisions(length(p0.x - 2 * c.x + p1.x, p0.y - 2 * c.y + p1.y), 0.25, tolerance);
    for (int i = 1; i <= n; ++i) {
        const CGFloat t = static_cast<CGFloat>(i) / n, u = 1 - t;
        out.push_back({u * u * p0.x + 2 * u * t * c.x + t * t * p1.x, u * u * p0.y + 2 * u * t * c.y + t * t * p1.y});
    }
}

// Like appendQuad(), but a cubic's bend varies along its length, so the larger of its two second
// differences sets the piece count. The last step has t = 1 and u = 0, which lands on p1.
void appendCubic(std::vector<CGPoint>& out, CGPoint p0, CGPoint c1, CGPoint c2, CGPoint p1, CGFloat tolerance) {
    const CGFloat dd = std::max(length(p0.x - 2 * c1.x + c2.x, p0.y - 2 * c1.y + c2.y),
                                length(c1.x - 2 * c2.x + p1.x, c1.y - 2 * c2.y + p1.y));
    const int n = subdivisions(dd, 0.75, tolerance);
    for (int i = 1; i <= n; ++i) {
        const CGFloat t = static_cast<CGFloat>(i) / n, u = 1 - t;
        const CGFloat a = u * u * u, b = 3 * u * u * t, cc = 3 * u * t * t, d = t * t * t;
        out.push_back({a * p0.x + b * c1.x + cc * c2.x + d * p1.x, a * p0.y + b * c1.y + cc * c2.y + d * p1.y});
    }
}

// Shoelace formula: j trails i by one and starts at the last point, so the closing edge is
// counted. The sign tells the orientation.
CGFloat signedArea(const std::vector<CGPoint>& poly) {
    CGFloat area = 0;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
        area += poly[j].x * poly[i].y - poly[i].x * poly[j].y;
    return area / 2;
}

// Stroke pieces must all wind the same way so that the winding rule unites them.
void addPolygon(CGPath& path, std::vector<CGPoint> poly) {
    if (poly.size() < 3) return;
    if (signedArea(poly) < 0) std::reverse(poly.begin(), poly.end());
    path.addLines(poly);
    path.closeSubpath();
}

// A chord spanning half-angle h leaves the circle by r * (1 - cos h), so h = acos(1 - tol / r) and
// pi / h segments suffice. With r = 10 and tolerance 0.05, h is about 0.1 and 32 segments result.
void addDisc(CGPath& path, CGPoint c, CGFloat r, CGFloat tolerance) {
    // Keeps the acos argument at 0.5 or more, even for a radius smaller than the tolerance.
    const CGFloat tol = std::min(tolerance, r / 2);
    const double segments = std::ceil(kPi / std::acos(1 - tol / r));
    // If tol / r is too small to change 1, acos gives 0 and the division infinity; such discs take
    // the maximum of 512.
    const int n = std::isfinite(segments) ? static_cast<int>(std::clamp(segments, 8.0, 512.0)) : 512;
    std::vector<CGPoint> poly;
    for (int i = 0; i < n; ++i) {
        const CGFloat a = 2 * kPi * i / n;
        poly.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    addPolygon(path, std::move(poly));
}

// Drops points within 1e-9 of the one kept before them, and for closed lines a last point that
// repeats the first. direction() divides by the segment length, so the stroker relies on this to
// avoid NaN.
std::vector<CGPoint> withoutRepeats(const std::vector<CGPoint>& points, bool closed) {
    std::vector<CGPoint> out;
    for (const CGPoint& p : points)
        if (out.empty() || length(p.x - out.back().x, p.y - out.back().y) > 1e-9) out.push_back(p);
    if (closed && out.size() > 1 && length(out.front().x - out.back().x, out.front().y - out.back().y) <= 1e-9)
        out.pop_back();
    return out;
}

// Stroke settings passed through the helpers; hw is half the line width, the distance from the
// centre line to either edge.
struct StrokeStyle {
    CGFloat hw;
    CGLineCap cap;
    CGLineJoin join;
    CGFloat miterLimit;
    CGFloat tolerance;
};

// Unit direction and left normal of the segment a -> b.
void direction(CGPoint a, CGPoint b, CGFloat& dx, CGFloat& dy) {
    const CGFloat len = length(b.x - a.x, b.y - a.y);
    dx = (b.x - a.x) / len;
    dy = (b.y - a.y) / len;
}

// Fills the wedge that two segment rectangles leave open on the outer side of the corner v. The
// inner side needs nothing, as the rectangles overlap there.
void addJoin(CGPath& out, CGPoint prev, CGPoint v, CGPoint next, const StrokeStyle& s) {
    CGFloat d0x, d0y, d1x, d1y;
    direction(prev, v, d0x, d0y);
    direction(v, next, d1x, d1y);
    const CGFloat cross = d0x * d1y - d0y * d1x;
    // A parallel continuation leaves no wedge. A line doubling back also has a cross product near
    // 0 but a negative dot product, so it still gets its join.
    if (std::fabs(cross) < 1e-12 && d0x * d1x + d0y * d1y > 0) return;  // straight on
    if (s.join == CGLineJoin::round) {
        addDisc(out, v, s.hw, s.tolerance);
        return;
    }
    // Outer side: to the right of a left turn, to the left of a right turn.
    const CGFloat side = cross > 0 ? 1 : -1;
    // The corners of the two segment rectangles on the outer side, each hw from v along that
    // segment's normal.
    const CGPoint o0{v.x + side * d0y * s.hw, v.y - side * d0x * s.hw};
    const CGPoint o1{v.x + side * d1y * s.hw, v.y - side * d1x * s.hw};
    if (s.join == CGLineJoin::miter) {
        // The sum of the two outer normals points along the bisector towards the tip. It vanishes
        // when the line doubles back, which the length test below turns into a bevel.
        const CGFloat mx = side * (d0y + d1y), my = -side * (d0x + d1x);
        const CGFloat ml = length(mx, my);
        if (ml > 1e-12) {
            const CGFloat cosHalf = (mx * side * d0y - my * side * d0x) / ml;  // dot(m, outer normal)
            // 1 / cosHalf is the ratio of miter length to line width. A right-angle turn gives
            // cosHalf 0.707 and ratio 1.414, so a limit of 1 falls through to the bevel while a
            // limit of 2 keeps the tip.
            if (cosHalf > 1e-12 && 1 / cosHalf <= s.miterLimit) {
                const CGFloat reach = s.hw / cosHalf;
                const CGPoint tip{v.x + mx / ml * reach, v.y + my / ml * reach};
                addPolygon(out, {v, o0, tip, o1});
                return;
            }
        }
    }
    addPolygon(out, {v, o0, o1});
}

// The direction runs from the neighbouring point to the end, so a square cap extends outwards by
// hw whichever end of the line is passed.
void addCap(CGPath& out, CGPoint end, CGPoint from, const StrokeStyle& s) {
    if (s.cap == CGLineCap::butt) return;
    if (s.cap == CGLineCap::round) {
        addDisc(out, end, s.hw, s.tolerance);
        return;
    }
    CGFloat dx, dy;
    direction(from, end, dx, dy);
    const CGFloat nx = -dy * s.hw, ny = dx * s.hw;
    const CGPoint far{end.x + dx * s.hw, end.y + dy * s.hw};
    addPolygon(out, {{end.x + nx, end.y + ny}, {far.x + nx, far.y + ny}, {far.x - nx, far.y - ny}, {end.x - nx, end.y - ny}});
}

// Emits one rectangle per segment, then the joins, then caps if the line is open. The pieces
// overlap freely, because addPolygon() gives them the same orientation and winding numbers add up
// instead of cancelling.
void strokePolyline(CGPath& out, const CGPolyline& line, const StrokeStyle& s) {
    const std::vector<CGPoint> pts = withoutRepeats(line.points, line.closed);
    if (pts.empty()) return;
    if (pts.size() == 1) {
        // A zero-length segment shows only its caps.
        if (s.cap == CGLineCap::round) addDisc(out, pts[0], s.hw, s.tolerance);
        // With no segment to take a direction from, the square is aligned with the axes.
        if (s.cap == CGLineCap::square)
            addPolygon(out, {{pts[0].x - s.hw, pts[0].y - s.hw}, {pts[0].x + s.hw, pts[0].y - s.hw},
                             {pts[0].x + s.hw, pts[0].y + s.hw}, {pts[0].x - s.hw, pts[0].y + s.hw}});
        return;
    }
    // Two distinct points closed into a loop would only retrace the same segment, so they are
    // stroked as an open line with caps.
    const bool closed = line.closed && pts.size() > 2;
    const std::size_t segments = closed ? pts.size() : pts.size() - 1;
    for (std::size_t i = 0; i < segments; ++i) {
        const CGPoint a = pts[i], b = pts[(i + 1) % pts.size()];
        CGFloat dx, dy;
        direction(a, b, dx, dy);
        const CGFloat nx = -dy * s.hw, ny = dx * s.hw;
        addPolygon(out, {{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}});
    }
    for (std::size_t i = 1; i + 1 < pts.size(); ++i) addJoin(out, pts[i - 1], pts[i], pts[i + 1], s);
    // The loop above joins interior points only; a closed line also needs joins at its last and
    // first points, where the closing segment meets its neighbours.
    if (closed) {
        addJoin(out, pts[pts.size() - 2], pts.back(), pts[0], s);
        addJoin(out, pts.back(), pts[0], pts[1], s);
    } else {
        addCap(out, pts.front(), pts[1], s);
        addCap(out, pts.back(), pts[pts.size() - 2], s);
    }
}

}  // namespace

// Begins a subpath and remembers its start, which closeSubpath() returns to.
void CGPath::move(CGPoint to) {
    elements_.push_back({CGPathElementType::moveToPoint, {to, {}, {}}});
    current_ = subpathStart_ = to;
    hasCurrent_ = true;
}

// Without a current point the line becomes a move. This keeps a move at the head of elements_,
// which flattened() depends on when it reads out.back().
void CGPath::addLine(CGPoint to) {
    if (!hasCurrent_) return move(to);
    elements_.push_back({CGPathElementType::addLineToPoint, {to, {}, {}}});
    current_ = to;
}

// The first point always starts a new subpath, even when a current point exists; an empty list
// changes nothing.
void CGPath::addLines(const std::vector<CGPoint>& between) {
    for (std::size_t i = 0; i < between.size(); ++i) i == 0 ? move(between[i]) : addLine(between[i]);
}

// With no current point the curve starts at its control point. The element stores the control
// first and the end last, the reverse of the parameter order.
void CGPath::addQuadCurve(CGPoint to, CGPoint control) {
    if (!hasCurrent_) move(control);
    elements_.push_back({CGPathElementType::addQuadCurveToPoint, {control, to, {}}});
    current_ = to;
}

void CGPath::addCurve(CGPoint to, CGPoint control1, CGPoint control2) {
    if (!hasCurrent_) move(control1);
    elements_.push_back({CGPathElementType::addCurveToPoint, {control1, control2, to}});
    current_ = to;
}

// Normalises the sweep to the requested direction, connects the current point to the arc's start
// with a line, then adds cubic pieces. A negative or NaN radius or a non-finite angle leaves the
// path untouched.
void CGPath::addArc(CGPoint center, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise) {
    if (!(radius >= 0) || !std::isfinite(startAngle) || !std::isfinite(endAngle)) return;
    CGFloat sweep = endAngle - startAngle;
    if (clockwise) {
        // A sweep of the wrong sign is wrapped to the other way round: from 0 to pi/2 clockwise
        // becomes pi/2 - 2pi = -3pi/2. Sweeps already in the right direction are only limited to
        // one full turn.
        if (sweep > 0) sweep = std::fmod(sweep, 2 * kPi) - 2 * kPi;
        if (sweep < -2 * kPi) sweep = -2 * kPi;
    } else {
        if (sweep < 0) sweep = std::fmod(sweep, 2 * kPi) + 2 * kPi;
        if (sweep > 2 * kPi) sweep = 2 * kPi;
    }
    const CGPoint start{center.x + radius * std::cos(startAngle), center.y + radius * std::sin(startAngle)};
    hasCurrent_ ? addLine(start) : move(start);
    // Cubic pieces of at most a quarter turn.
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (kPi / 2) - 1e-9)));
    const CGFloat step = sweep / pieces;
    // Handle length as a fraction of the radius, about 0.5523 for a quarter turn. It takes the
    // sign of step, so the handles flip by themselves for clockwise arcs.
    const CGFloat k = 4.0 / 3.0 * std::tan(step / 4);
    CGFloat a0 = startAngle;
    for (int i = 0; i < pieces; ++i) {
        const CGFloat a1 = a0 + step;
        const CGFloat c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
        addCurve({center.x + radius * c1, center.y + radius * s1},
                 {center.x + radius * (c0 - k * s0), center.y + radius * (s0 + k * c0)},
                 {center.x + radius * (c1 + k * s1), center.y + radius * (s1 - k * c1)});
        a0 = a1;
    }
}

void CGPath::addRect(const CGRect& r) {
    if (r.isNull()) return;
    move({r.minX(), r.minY()});
    addLine({r.maxX(), r.minY()});
    addLine({r.maxX(), r.maxY()});
    addLine({r.minX(), r.maxY()});
    closeSubpath();
}

// Four quarter-turn cubics starting at the maximum-x point and heading for maximum y. The constant
// is the handle ratio addArc() computes for a quarter turn, scaled by each radius separately.
void CGPath::addEllipse(const CGRect& r) {
    if (r.isNull()) return;
    const CGFloat k = 0.5522847498307936;
    const CGFloat cx = r.midX(), cy = r.midY(), rx = r.width() / 2, ry = r.height() / 2;
    move({cx + rx, cy});
    addCurve({cx, cy + ry}, {cx + rx, cy + ry * k}, {cx + rx * k, cy + ry});
    addCurve({cx - rx, cy}, {cx - rx * k, cy + ry}, {cx - rx, cy + ry * k});
    addCurve({cx, cy - ry}, {cx - rx, cy - ry * k}, {cx - rx * k, cy - ry});
    addCurve({cx + rx, cy}, {cx + rx * k, cy - ry}, {cx + rx, cy - ry * k});
    closeSubpath();
}

// Radii are limited to half of each side, so opposite corners can meet but not overlap. If either
// radius ends up 0, a plain rectangle is added.
void CGPath::addRoundedRect(const CGRect& rect, CGFloat cw, CGFloat ch) {
    const CGRect r = rect.standardized();
    if (r.isNull()) return;
    cw = std::max<CGFloat>(0, std::min(cw, r.width() / 2));
    ch = std::max<CGFloat>(0, std::min(ch, r.height() / 2));
    if (cw == 0 || ch == 0) return addRect(r);
    // Handles are measured here from the rectangle's corner, not from the curve's end, hence one
    // minus the usual ratio: a corner width of 10 puts the handle about 4.48 from the corner.
    const CGFloat k = 1 - 0.5522847498307936;
    const CGFloat x0 = r.minX(), x1 = r.maxX(), y0 = r.minY(), y1 = r.maxY();
    move({x0 + cw, y0});
    addLine({x1 - cw, y0});
    addCurve({x1, y0 + ch}, {x1 - cw * k, y0}, {x1, y0 + ch * k});
    addLine({x1, y1 - ch});
    addCurve({x1 - cw, y1}, {x1, y1 - ch * k}, {x1 - cw * k, y1});
    addLine({x0 + cw, y1});
    addCurve({x0, y1 - ch}, {x0 + cw * k, y1}, {x0, y1 - ch * k});
    addLine({x0, y0 + ch});
    addCurve({x0 + cw, y0}, {x0, y0 + ch * k}, {x0 + cw * k, y0});
    closeSubpath();
}

void CGPath::addPath(const CGPath& path, const CGAffineTransform& t) {
    for (const CGPathElement& e : path.elements_) append(e, t);
}

// Goes through the public building methods so that the current point and subpath start stay
// correct. Elements store the end point last while those methods take it first, so the arguments
// are reordered.
void CGPath::append(const CGPathElement& e, const CGAffineTransform& t) {
    const CGPoint p0 = e.points[0].applying(t), p1 = e.points[1].applying(t), p2 = e.points[2].applying(t);
    switch (e.type) {
    case CGPathElementType::moveToPoint: move(p0); break;
    case CGPathElementType::addLineToPoint: addLine(p0); break;
    case CGPathElementType::addQuadCurveToPoint: addQuadCurve(p1, p0); break;
    case CGPathElementType::addCurveToPoint: addCurve(p2, p0, p1); break;
    case CGPathElementType::closeSubpath: closeSubpath(); break;
    }
}

// The current point returns to the subpath's start and stays valid, so a segment may follow
// without a move; flattened() handles that case.
void CGPath::closeSubpath() {
    if (!hasCurrent_) return;
    elements_.push_back({CGPathElementType::closeSubpath, {}});
    current_ = subpathStart_;
}

CGPath CGPath::copy(const CGAffineTransform& transform) const {
    CGPath out;
    out.addPath(*this, transform);
    return out;
}

// An empty path gives the null rectangle.
CGRect CGPath::boundingBox() const {
    CGRect box = CGRect::null();
    for (const CGPathElement& e : elements_) {
        // Counts the slots the element really uses; the unused ones hold default points that would
        // wrongly stretch the box.
        const int count = e.type == CGPathElementType::closeSubpath ? 0
                        : e.type == CGPathElementType::addQuadCurveToPoint ? 2
                        : e.type == CGPathElementType::addCurveToPoint ? 3 : 1;
        for (int i = 0; i < count; ++i) box = box.unionWith(CGRect(e.points[i], {}));
    }
    return box;
}

// Flattened points lie on the curves, so control points do not widen the box; it can fall short of
// a curve's extreme by about the 0.01 tolerance.
CGRect CGPath::boundingBoxOfPath() const {
    CGRect box = CGRect::null();
    for (const CGPolyline& line : flattened(CGAffineTransform::identity(), 0.01))
        for (const CGPoint& p : line.points) box = box.unionWith(CGRect(p, {}));
    return box;
}

// Points are transformed before the curves are divided, so the tolerance applies in the target
// space and a magnifying transform gets more pieces. Closing sets a flag and does not repeat the
// first point, so users of the result must add the closing edge themselves.
std::vector<CGPolyline> CGPath::flattened(const CGAffineTransform& t, CGFloat tolerance) const {
    std::vector<CGPolyline> out;
    CGPoint last;
    // Drawing on after a close starts a new subpath at the closed one's start.
    auto open = [&]() -> std::vector<CGPoint>& {
        if (out.back().closed) out.push_back({{last}, false});
        return out.back().points;
    };
    for (const CGPathElement& e : elements_) {
        const CGPoint p0 = e.points[0].applying(t), p1 = e.points[1].applying(t), p2 = e.points[2].applying(t);
        switch (e.type) {
        case CGPathElementType::moveToPoint:
            out.push_back({{p0}, false});
            last = p0;
            break;
        case CGPathElementType::addLineToPoint:
            open().push_back(p0);
            last = p0;
            break;
        case CGPathElementType::addQuadCurveToPoint:
            appendQuad(open(), last, p0, p1, tolerance);
            last = p1;
            break;
        case CGPathElementType::addCurveToPoint:
            appendCubic(open(), last, p0, p1, p2, tolerance);
            last = p2;
            break;
        case CGPathElementType::closeSubpath:
            out.back().closed = true;
            last = out.back().points.front();
            break;
        }
    }
    return out;
}

// Flattens in the path's own units, so width and tolerance are in those units too. A zero,
// negative or NaN width returns an empty path.
CGPath CGPath::copyStroking(CGFloat lineWidth, CGLineCap cap, CGLineJoin join, CGFloat miterLimit,
                            CGFloat tolerance) const {
    CGPath out;
    if (!(lineWidth > 0)) return out;
    const StrokeStyle style{lineWidth / 2, cap, join, miterLimit, tolerance};
    for (const CGPolyline& line : flattened(CGAffineTransform::identity(), tolerance)) strokePolyline(out, line, style);
    return out;
}

// Walks each flattened subpath, using up the pattern entry by entry: even indices draw, odd ones
// skip. A negative or non-finite length, an empty list or a zero total returns the path unchanged;
// the positive total also guarantees that the loops below end.
CGPath CGPath::copyDashing(CGFloat phase, const std::vector<CGFloat>& lengths) const {
    CGFloat total = 0;
    for (CGFloat l : lengths) {
        if (l < 0 || !std::isfinite(l)) return *this;
        total += l;
    }
    if (lengths.empty() || total <= 0) return *this;
    CGPath out;
    for (CGPolyline line : flattened(CGAffineTransform::identity(), 0.05)) {
        // Repeating the first point makes the closing edge an ordinary segment. The dashes
        // themselves are open subpaths.
        if (line.closed && !line.points.empty()) line.points.push_back(line.points.front());
        // Each subpath restarts the pattern at the phase.
        std::size_t index = 0;
        CGFloat left = lengths[0];
        CGFloat skip = std::fmod(phase, total);
        // A negative phase is moved into the pattern's range, since fmod keeps the sign of its
        // first argument.
        if (skip < 0) skip += total;
        // Finds the entry the phase falls in and what is left of it. With lengths {6, 3} and phase
        // 7, the 6 is used up, 1 is taken from the gap, and the line starts with 2 units of gap.
        while (skip > 0) {
            if (skip >= left) {
                skip -= left;
                index = (index + 1) % lengths.size();
                left = lengths[index];
            } else {
                left -= skip;
                skip = 0;
            }
        }
        bool on = index % 2 == 0;
        if (on) out.move(line.points.front());
        for (std::size_t i = 1; i < line.points.size(); ++i) {
            CGPoint a = line.points[i - 1];
            const CGPoint b = line.points[i];
            CGFloat seg = length(b.x - a.x, b.y - a.y);
            // Cuts the segment at each pattern boundary. For lengths {6, 3} on a segment of 10, a
            // dash runs to 6, a gap to 9, and a new dash covers the last unit with 5 left over for
            // the next segment.
            while (seg > left) {
                const CGPoint cut = mid(a, b, left / seg);
                // Ending a dash draws to the cut; ending a gap moves there to start the next dash.
                // A dash of length 0 thus leaves two equal points, which stroking shows as caps
                // alone.
                on ? out.addLine(cut) : out.move(cut);
                seg -= left;
                a = cut;
                index = (index + 1) % lengths.size();
                left = lengths[index];
                on = index % 2 == 0;
            }
            left -= seg;
            if (on) out.addLine(b);
        }
    }
    return out;
}

// Sends a ray from the point towards larger x and sums the directions of the edges it crosses.
// Every subpath is treated as closed, whatever its flag.
bool CGPath::contains(CGPoint point, CGPathFillRule rule) const {
    int winding = 0;
    for (const CGPolyline& line : flattened(CGAffineTransform::identity(), 0.01)) {
        const std::vector<CGPoint>& p = line.points;
        for (std::size_t i = 0; i < p.size(); ++i) {
            const CGPoint a = p[i], b = p[(i + 1) % p.size()];
            // Counting only one side as inclusive makes a vertex shared by two edges count once.
            // It also skips horizontal edges, so the division below never has a zero divisor.
            if ((a.y <= point.y) == (b.y <= point.y)) continue;
            const CGFloat x = a.x + (point.y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (x > point.x) winding += b.y > a.y ? 1 : -1;
        }
    }
    // Each crossing changes winding by one, so its lowest bit is the parity of the crossing count.
    return rule == CGPathFillRule::winding ? winding != 0 : (winding & 1) != 0;
}
