/*
 * Checks that reading a texture back through a reusable reader gives the same image as the general
 * conversion. Patterned textures go through one reader that was readied for the first size, and
 * the last round switches to another size.
 */
#include "Src/ObjectRemoval/TextureReadBack.h"

#include <gtest/gtest.h>

#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Metal/MTLTexture.h"
#include "Src/Rendering/MTLTextureExtensions.h"
#include "Src/Rendering/RenderingResources.h"

#include <cstring>

namespace {

// Odd sizes, so rows do not split evenly between the row workers; every byte different.
std::shared_ptr<MTLTexture> noisyTexture(int width, int height, unsigned seed) {
    auto texture = RenderingResources::makeEmptyTexture(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = texture->row(std::size_t(y));
        // Here x counts bytes, four to a pixel; the seed shifts the pattern, so a buffer left from
        // an earlier round would show.
        for (int x = 0; x < width * 4; ++x) row[x] = std::uint8_t((x * 131 + y * 71 + seed * 29) >> 1);
    }
    return texture;
}

bool samePixels(const UIImage& a, const UIImage& b) {
    const CGImage& p = *a.cgImage();
    const CGImage& q = *b.cgImage();
    if (p.width() != q.width() || p.height() != q.height() || a.scale() != b.scale() ||
        a.imageOrientation() != b.imageOrientation())
        return false;
    // Comparing row by row leaves any padding between rows out.
    for (int y = 0; y < p.height(); ++y)
        if (std::memcmp(p.row(y), q.row(y), std::size_t(p.width()) * 4) != 0) return false;
    return true;
}

}  // namespace

// Fresh and readied buffers, and buffers readied for another size, all give toUIImage's pixels.
TEST(TextureReadBack, GivesTheGeneralReadBacksPixelsWhateverBufferItUses) {
    TextureReadBack readBack;
    readBack.prepare(61, 37, 2);
    for (unsigned round = 0; round < 4; ++round) {
        const auto texture = round == 3 ? noisyTexture(40, 90, round) : noisyTexture(61, 37, round);
        const UIImageRef read = readBack.read(*texture);
        EXPECT_TRUE(samePixels(*read, *toUIImage(texture))) << "round " << round;
        // Lets work queued by the read finish before the next round.
        RunLoop::main().runUntilIdle();
    }
}
