// The Gaussian blur: copies at sigma 0, keeps flat areas flat with clamped edges, spreads an edge
// symmetrically, and keeps the variance for both the exact and the box-pass sigmas.

#include <gtest/gtest.h>

#include <cmath>

#include "MetalTestSupport.h"
#include "Platform/MetalPerformanceShaders/MPSImageGaussianBlur.h"

using namespace metaltest;

namespace {

void run(float sigma, MPSImageEdgeMode mode, const std::shared_ptr<MTLTexture>& source,
         const std::shared_ptr<MTLTexture>& destination) {
    MPSImageGaussianBlur blur(MTLCreateSystemDefaultDevice(), sigma);
    blur.edgeMode = mode;
    auto buffer = MTLCreateSystemDefaultDevice()->makeCommandQueue()->makeCommandBuffer();
    blur.encode(buffer, source, destination);
    buffer->commit();
}

}  // namespace

TEST(GaussianBlur, SigmaZeroCopies) {
    auto source = makeTexture(5, 4), destination = makeTexture(5, 4);
    source->row(2)[3 * 4 + 1] = 200;
    run(0, MPSImageEdgeMode::clamp, source, destination);
    EXPECT_EQ(bytesAt(*destination, 3, 2)[1], 200);
}

TEST(GaussianBlur, ClampedEdgesKeepAFlatPictureFlatZeroEdgesDarkenIt) {
    auto source = makeTexture(40, 30), destination = makeTexture(40, 30);
    fill(*source, {100, 150, 200, 255});
    run(5, MPSImageEdgeMode::clamp, source, destination);
    EXPECT_EQ(bytesAt(*destination, 0, 0), (std::array<std::uint8_t, 4>{100, 150, 200, 255}));
    run(5, MPSImageEdgeMode::zero, source, destination);
    EXPECT_LT(bytesAt(*destination, 0, 0)[3], 200);
    EXPECT_EQ(bytesAt(*destination, 20, 15)[3], 255);
}

TEST(GaussianBlur, SpreadMatchesSigmaForKernelAndBoxPasses) {
    for (float sigma : {1.5f, 12.0f}) {
        // A bright stripe 5 columns wide: the blurred row's variance is sigma squared plus the
        // stripe's own (25 - 1) / 12.
        const int width = 201;
        auto source = makeTexture(width, 3), destination = makeTexture(width, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 98; x <= 102; ++x) source->row(y)[x * 4 + 3] = 255;
        run(sigma, MPSImageEdgeMode::clamp, source, destination);
        double total = 0, variance = 0;
        for (int x = 0; x < width; ++x) total += destination->read(x, 1).w;
        for (int x = 0; x < width; ++x) variance += destination->read(x, 1).w * (x - 100.0) * (x - 100.0);
        variance /= total;
        EXPECT_NEAR(std::sqrt(variance), std::sqrt(sigma * sigma + 2), sigma * 0.08 + 0.2) << sigma;
        EXPECT_NEAR(destination->read(90, 1).w, destination->read(110, 1).w, 1.0 / 255);
    }
}
