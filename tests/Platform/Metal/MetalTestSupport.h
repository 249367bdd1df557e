#pragma once
// Small helpers for the Metal stand-in's tests: textures filled with one colour, pixel reads.

#include <array>
#include <cstdint>
#include <memory>

#include "Platform/Metal/Metal.h"

namespace metaltest {

inline std::shared_ptr<MTLTexture> makeTexture(std::size_t width, std::size_t height,
                                               MTLPixelFormat format = MTLPixelFormat::bgra8Unorm) {
    auto descriptor = MTLTextureDescriptor::texture2DDescriptor(format, width, height, false);
    descriptor.usage = MTLTextureUsageRenderTarget | MTLTextureUsageShaderRead | MTLTextureUsageShaderWrite;
    return MTLCreateSystemDefaultDevice()->makeTexture(descriptor);
}

// The four bytes of pixel (x, y) in memory order.
inline std::array<std::uint8_t, 4> bytesAt(const MTLTexture& texture, std::size_t x, std::size_t y) {
    const std::uint8_t* p = texture.row(y) + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

inline void fill(MTLTexture& texture, std::array<std::uint8_t, 4> bytes) {
    for (std::size_t y = 0; y < texture.height(); ++y)
        for (std::size_t x = 0; x < texture.width(); ++x)
            for (int c = 0; c < 4; ++c) texture.row(y)[x * 4 + c] = bytes[c];
}

}  // namespace metaltest
