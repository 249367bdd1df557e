#pragma once
// 2-D affine transform: x' = a x + c y + tx, y' = b x + d y + ty (the platform's layout).

#include "Platform/CoreGraphics/CGGeometry.h"

struct CGAffineTransform {
    CGFloat a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static CGAffineTransform identity() { return {}; }
    static CGAffineTransform translation(CGFloat tx, CGFloat ty) { return {1, 0, 0, 1, tx, ty}; }
    static CGAffineTransform scale(CGFloat sx, CGFloat sy) { return {sx, 0, 0, sy, 0, 0}; }
    // Counter-clockwise in a y-up space (clockwise on a y-down screen).
    static CGAffineTransform rotation(CGFloat angle);

    bool isIdentity() const { return *this == identity(); }
    // self applied first, then other.
    CGAffineTransform concatenating(const CGAffineTransform& other) const;
    CGAffineTransform translatedBy(CGFloat x, CGFloat y) const;
    CGAffineTransform scaledBy(CGFloat sx, CGFloat sy) const;
    CGAffineTransform rotated(CGFloat angle) const;
    // A singular transform is returned unchanged, as the platform does.
    CGAffineTransform inverted() const;
    CGFloat determinant() const { return a * d - b * c; }

    bool operator==(const CGAffineTransform& o) const {
        return a == o.a && b == o.b && c == o.c && d == o.d && tx == o.tx && ty == o.ty;
    }
    bool operator!=(const CGAffineTransform& o) const { return !(*this == o); }
};
