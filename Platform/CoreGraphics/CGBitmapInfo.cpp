/*
 * Turns bitmap flags into byte positions, then uses them to move 4-byte pixels to and from
 * premultiplied R, G, B, A. CGPixelLayout::from has to succeed before its layout is handed to
 * either converter, because the positions index straight into each pixel.
 */
#include "Platform/CoreGraphics/CGBitmapInfo.h"

#include <algorithm>

bool CGPixelLayout::from(CGBitmapInfo info, CGPixelLayout& out) {
    const CGBitmapInfo alphaInfo = info & kCGBitmapAlphaInfoMask;
    const CGBitmapInfo order = info & kCGBitmapByteOrderMask;
    if (order != kCGBitmapByteOrderDefault && order != kCGBitmapByteOrder32Little && order != kCGBitmapByteOrder32Big)
        return false;
    // Positions in big-endian (memory) order: "first" puts alpha at byte 0.
    int r = 0, g = 1, b = 2, a = 3;
    bool premultiplied = true;
    switch (alphaInfo) {
    case kCGImageAlphaPremultipliedLast: break;
    case kCGImageAlphaLast: premultiplied = false; break;
    case kCGImageAlphaNoneSkipLast: a = -1; break;
    case kCGImageAlphaPremultipliedFirst: a = 0; r = 1; g = 2; b = 3; break;
    case kCGImageAlphaFirst: a = 0; r = 1; g = 2; b = 3; premultiplied = false; break;
    case kCGImageAlphaNoneSkipFirst: a = -1; r = 1; g = 2; b = 3; break;
    default: return false;
    }
    // Little-endian 32-bit words reverse the four bytes, so position p becomes 3 - p.
    // Premultiplied-first goes from A, R, G, B to B, G, R, A: red 1 becomes 2, blue 3 becomes 0,
    // alpha 0 becomes 3. A skipped alpha stays -1.
    if (order == kCGBitmapByteOrder32Little) {
        r = 3 - r; g = 3 - g; b = 3 - b;
        if (a >= 0) a = 3 - a;
    }
    // Written on success alone; a rejected format leaves out as it was.
    out.red = r; out.green = g; out.blue = b; out.alpha = a;
    out.premultiplied = premultiplied;
    return true;
}

void CGConvertToNative(const std::uint8_t* src, std::uint8_t* dst, int pixels, const CGPixelLayout& l) {
    for (int i = 0; i < pixels; ++i, src += 4, dst += 4) {
        const unsigned a = l.alpha >= 0 ? src[l.alpha] : 255;
        unsigned r = src[l.red], g = src[l.green], b = src[l.blue];
        // Adding 127 rounds to nearest: 200 at alpha 128 gives 25727 / 255 = 100.
        if (!l.premultiplied && a != 255) {
            r = (r * a + 127) / 255;
            g = (g * a + 127) / 255;
            b = (b * a + 127) / 255;
        }
        // All four source bytes have been read by now, so src and dst may be the same buffer.
        dst[0] = static_cast<std::uint8_t>(r);
        dst[1] = static_cast<std::uint8_t>(g);
        dst[2] = static_cast<std::uint8_t>(b);
        dst[3] = static_cast<std::uint8_t>(a);
    }
}

void CGConvertFromNative(const std::uint8_t* src, std::uint8_t* dst, int pixels, const CGPixelLayout& l) {
    for (int i = 0; i < pixels; ++i, src += 4, dst += 4) {
        const unsigned a = src[3];
        unsigned r = src[0], g = src[1], b = src[2];
        // Alpha 0 would divide by zero. Rounding loses a little: 100 at alpha 128 comes back as
        // 199, not 200.
        if (!l.premultiplied && a != 255 && a != 0) {
            r = std::min(255u, (r * 255 + a / 2) / a);
            g = std::min(255u, (g * 255 + a / 2) / a);
            b = std::min(255u, (b * 255 + a / 2) / a);
        }
        dst[l.red] = static_cast<std::uint8_t>(r);
        dst[l.green] = static_cast<std::uint8_t>(g);
        dst[l.blue] = static_cast<std::uint8_t>(b);
        // With no alpha position, the skipped byte of dst keeps its old value.
        if (l.alpha >= 0) dst[l.alpha] = static_cast<std::uint8_t>(a);
    }
}
