#pragma once
// The platform's bitmap-info flags and the byte layout they describe.

#include <cstdint>

using CGBitmapInfo = std::uint32_t;

enum CGImageAlphaInfo : std::uint32_t {
    kCGImageAlphaNone = 0,
    kCGImageAlphaPremultipliedLast = 1,
    kCGImageAlphaPremultipliedFirst = 2,
    kCGImageAlphaLast = 3,
    kCGImageAlphaFirst = 4,
    kCGImageAlphaNoneSkipLast = 5,
    kCGImageAlphaNoneSkipFirst = 6,
};

constexpr CGBitmapInfo kCGBitmapAlphaInfoMask = 0x1F;
constexpr CGBitmapInfo kCGBitmapByteOrderMask = 0x7000;
constexpr CGBitmapInfo kCGBitmapByteOrderDefault = 0;
constexpr CGBitmapInfo kCGBitmapByteOrder32Little = 2 << 12;
constexpr CGBitmapInfo kCGBitmapByteOrder32Big = 4 << 12;

// Where each channel sits in a 4-byte pixel; alpha -1 means opaque (skipped byte).
struct CGPixelLayout {
    int red = 0, green = 1, blue = 2, alpha = 3;
    bool premultiplied = true;

    // Only 8-bit, 4-byte layouts are supported; anything else has no layout.
    static bool from(CGBitmapInfo info, CGPixelLayout& out);
    bool isNative() const { return red == 0 && green == 1 && blue == 2 && alpha == 3 && premultiplied; }
};

// Native pixels are R, G, B, A bytes with premultiplied alpha.
void CGConvertToNative(const std::uint8_t* src, std::uint8_t* dst, int pixels, const CGPixelLayout& layout);
void CGConvertFromNative(const std::uint8_t* src, std::uint8_t* dst, int pixels, const CGPixelLayout& layout);
