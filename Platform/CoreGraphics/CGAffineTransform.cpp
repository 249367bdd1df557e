/*
 * Composes and inverts affine transforms in row-vector order: the left operand of concatenating
 * acts first. The three "-ed" helpers put the new operation on the left, so it is measured in the
 * old coordinates: a scale of 2 translatedBy(5, 0) ends with tx = 10.
 */
#include "Platform/CoreGraphics/CGAffineTransform.h"

CGAffineTransform CGAffineTransform::rotation(CGFloat angle) {
    const CGFloat c = std::cos(angle), s = std::sin(angle);
    return {c, s, -s, c, 0, 0};
}

CGAffineTransform CGAffineTransform::concatenating(const CGAffineTransform& o) const {
    return {a * o.a + b * o.c,           a * o.b + b * o.d,           c * o.a + d * o.c,
            c * o.b + d * o.d,           tx * o.a + ty * o.c + o.tx,  tx * o.b + ty * o.d + o.ty};
}

// The platform's "translatedBy" etc. prepend the new operation (it applies first).
CGAffineTransform CGAffineTransform::translatedBy(CGFloat x, CGFloat y) const {
    return translation(x, y).concatenating(*this);
}

CGAffineTransform CGAffineTransform::scaledBy(CGFloat sx, CGFloat sy) const {
    return scale(sx, sy).concatenating(*this);
}

CGAffineTransform CGAffineTransform::rotated(CGFloat angle) const {
    return rotation(angle).concatenating(*this);
}

CGAffineTransform CGAffineTransform::inverted() const {
    const CGFloat det = determinant();
    // A NaN or infinite determinant is treated like zero, since dividing by it would spoil all six
    // values.
    if (det == 0 || !std::isfinite(det)) return *this;
    const CGFloat ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    return {ia, ib, ic, id, -(tx * ia + ty * ic), -(tx * ib + ty * id)};
}
