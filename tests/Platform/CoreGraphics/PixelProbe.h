#pragma once
// Reads pixels of native (R, G, B, A premultiplied) bitmaps by row from the top.

#include <array>
#include <cstdint>
#include <cstdlib>
#include <ostream>

#include "Platform/CoreGraphics/CGContext.h"

using Rgba = std::array<int, 4>;

inline Rgba pixelAt(const std::uint8_t* data, std::size_t bytesPerRow, int x, int y) {
    const std::uint8_t* p = data + bytesPerRow * y + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

inline Rgba pixelAt(CGContext& context, int x, int y) {
    return pixelAt(context.data(), context.bytesPerRow(), x, y);
}

inline Rgba pixelAt(const CGImage& image, int x, int y) { return pixelAt(image.data(), image.bytesPerRow(), x, y); }

// Every channel within tolerance.
inline bool near(const Rgba& a, const Rgba& b, int tolerance = 2) {
    for (int i = 0; i < 4; ++i)
        if (std::abs(a[i] - b[i]) > tolerance) return false;
    return true;
}

// A fresh native context, y up as on the platform.
inline CGContextRef makeContext(int width, int height) {
    return CGContext::create(nullptr, width, height, 8, 0, kCGImageAlphaPremultipliedLast);
}
