#pragma once
// Pictures and textures made in code, and pixel probes, for the rendering tests.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/Metal/Metal.h"
#include "Platform/UIKit/UIImage.h"
#include "Src/Rendering/RenderingResources.h"

namespace rendertest {

using RGBA = std::array<std::uint8_t, 4>;

// A picture whose pixel (x, y) is color(x, y), premultiplied R, G, B, A.
inline UIImageRef makeImage(int width, int height, const std::function<RGBA(int, int)>& color) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const RGBA c = color(x, y);
            std::copy(c.begin(), c.end(), bytes.begin() + (static_cast<std::size_t>(y) * width + x) * 4);
        }
    return UIImage::create(CGImage::create(width, height, std::move(bytes)));
}

inline UIImageRef solidImage(int width, int height, RGBA color) {
    return makeImage(width, height, [color](int, int) { return color; });
}

inline std::shared_ptr<MTLTexture> solidTexture(int width, int height, RGBA color) {
    return RenderingResources::makeTexture(solidImage(width, height, color));
}

// Pixel (x, y) of a bgra8Unorm texture as R, G, B, A.
inline RGBA pixel(const MTLTexture& texture, int x, int y) {
    const std::uint8_t* p = texture.row(static_cast<std::size_t>(y)) + static_cast<std::size_t>(x) * 4;
    return {p[2], p[1], p[0], p[3]};
}

// Pixel (x, y) of a picture as R, G, B, A (premultiplied).
inline RGBA pixel(const UIImage& image, int x, int y) {
    const std::uint8_t* p = image.cgImage()->row(y) + static_cast<std::size_t>(x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

inline bool near(RGBA a, RGBA b, int tolerance = 1) {
    for (int i = 0; i < 4; ++i)
        if (std::abs(int(a[i]) - int(b[i])) > tolerance) return false;
    return true;
}

inline std::string describe(const RGBA& c) {
    return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ", " +
           std::to_string(c[3]) + ")";
}

// The texture's pixel bytes, row after row, for byte-for-byte comparisons.
inline std::vector<std::uint8_t> textureBytes(const MTLTexture& texture) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t y = 0; y < texture.height(); ++y)
        bytes.insert(bytes.end(), texture.row(y), texture.row(y) + texture.width() * texture.bytesPerPixel());
    return bytes;
}

// The index of the first byte that differs, or -1.
inline long firstDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    if (a.size() != b.size()) return 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return long(i);
    return -1;
}

}  // namespace rendertest
