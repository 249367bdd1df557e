/*
 * Holds a colour as four plain components, with factories for common ones and a copy that swaps
 * the alpha. Nothing clamps the values, and equality is exact, so colours that differ by a
 * rounding error compare unequal.
 */
#pragma once
// A device-RGB colour with alpha, components in 0...1 (not premultiplied).

#include "Platform/CoreGraphics/CGGeometry.h"

struct CGColor {
    CGFloat red = 0, green = 0, blue = 0, alpha = 0;

    static CGColor clear() { return {0, 0, 0, 0}; }
    static CGColor black() { return {0, 0, 0, 1}; }
    static CGColor white() { return {1, 1, 1, 1}; }
    static CGColor gray(CGFloat white, CGFloat alpha) { return {white, white, white, alpha}; }

    CGColor copy(CGFloat newAlpha) const { return {red, green, blue, newAlpha}; }
    bool operator==(const CGColor& o) const {
        return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
    }
    bool operator!=(const CGColor& o) const { return !(*this == o); }
};
