// The overlay kernel's byte-row path over rows longer than its batch, in place and not.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Platform/Metal/MTLLibrary.h"
#include "Platform/Metal/MTLTexture.h"
#include "Src/Rendering/RenderingResources.h"

namespace {

// Fills each row with bytes that depend only on position and seed, so two calls with the same seed
// give equal textures. The step of 31 is odd, so a row's bytes repeat only after 256 bytes, or 64
// pixels, and a pixel written at a slightly wrong offset shows up.
std::unique_ptr<MTLTexture> patterned(std::size_t width, std::size_t height, int seed) {
    auto texture = std::make_unique<MTLTexture>(
        MTLTextureDescriptor::texture2DDescriptor(MTLPixelFormat::bgra8Unorm, width, height, false));
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t i = 0; i < width * 4; ++i) texture->row(y)[i] = std::uint8_t((i * 31 + y * 17 + seed) % 256);
    return texture;
}

}  // namespace

TEST(OverlayRow, EveryPixelIsTheTintWeightedByTheMask) {
    auto kernel = RenderingResources::shared().defaultLibrary->makeFunction("overlayDrawer");
    ASSERT_NE(kernel, nullptr);
    const simd_float4 color{0.2f, 0.6f, 1.0f, 0.9f};
    for (const bool inPlace : {false, true}) {
        // In the in-place round the kernel overwrites picture, so original, made from the same
        // seed, keeps the input for the expected values.
        auto picture = patterned(301, 3, 5), mask = patterned(301, 3, 90), original = patterned(301, 3, 5);
        auto separate = patterned(301, 3, 0);
        MTLTexture* output = inPlace ? picture.get() : separate.get();
        MTLComputeArguments args;
        args.textures[0] = picture.get();
        args.textures[1] = mask.get();
        args.textures[2] = output;
        args.buffers[0] = &color;
        args.lengths[0] = sizeof(color);
        for (std::uint32_t y = 0; y < 3; ++y) kernel->kernel()(args, y, 0, 320);  // the grid overhangs the row
        // The tint is laid out in the texture's B, G, R, A order: about 255, 153, 51 and 255 here.
        const float tint[4] = {color.z * 255, color.y * 255, color.x * 255, 255};
        for (std::size_t y = 0; y < 3; ++y)
            for (std::size_t x = 0; x < 301; ++x) {
                // The weight comes from the mask's red byte, at offset 2 of the pixel.
                const float w = color.w / 255.0f * mask->row(y)[x * 4 + 2];
                for (int c = 0; c < 4; ++c) {
                    const float p = original->row(y)[x * 4 + c];
                    // Adding 0.5 before the cast rounds to nearest. With p 55, tint 255 and weight
                    // 0.9 the sum is 235.5, stored as 235.
                    ASSERT_EQ(output->row(y)[x * 4 + c], std::uint8_t(p + (tint[c] - p) * w + 0.5f))
                        << "in place " << inPlace << " at " << x << ", " << y;
                }
            }
    }
}
