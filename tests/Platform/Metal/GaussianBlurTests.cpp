// The Gaussian blur: copies at sigma 0, keeps flat areas flat with clamped edges, spreads an edge
// symmetrically, keeps the variance at full resolution and on the shrunk picture, and its passes
// stay within a level of the exact kernel over sizes, edges and strengths, in place too.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "MetalTestSupport.h"
#include "Platform/Metal/MTLRasterizer.h"
#include "Platform/MetalPerformanceShaders/MPSBlurSteps.h"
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
    // Three sigmas from the nearest edge the zeros beyond still take a quarter of a per cent.
    EXPECT_GE(bytesAt(*destination, 20, 15)[3], 254);
}

TEST(GaussianBlur, SpreadMatchesSigmaAtFullAndShrunkResolution) {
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

// A textured picture with hard edges everywhere, the worst case for a shrunk blur: grain, full
// stripes, a narrow bright column on the left edge and a transparent bottom edge.
void texture(MTLTexture& picture) {
    const int width = int(picture.width()), height = int(picture.height());
    cv::Mat noise(height, width, CV_8UC4), grain;
    cv::randu(noise, 0, 256);
    cv::GaussianBlur(noise, grain, cv::Size(0, 0), 1.0);
    for (int y = 0; y < height; y += 60)
        cv::rectangle(grain, {0, y, width, 20}, cv::Scalar(250, 30, 30, 255), cv::FILLED);
    for (int x = 0; x < width; x += 97) cv::rectangle(grain, {x, 0, 7, height}, cv::Scalar(0, 255, 0, 0), cv::FILLED);
    cv::rectangle(grain, {0, 0, 3, height}, cv::Scalar(255, 255, 255, 255), cv::FILLED);
    cv::rectangle(grain, {0, height - 2, width, 2}, cv::Scalar(0, 0, 0, 0), cv::FILLED);
    for (int y = 0; y < height; ++y) std::memcpy(picture.row(y), grain.ptr(y), std::size_t(width) * 4);
}

int largestDifference(const MTLTexture& a, const MTLTexture& b) {
    int largest = 0;
    for (std::size_t y = 0; y < a.height(); ++y)
        for (std::size_t i = 0; i < a.width() * 4; ++i)
            largest = std::max(largest, std::abs(a.row(y)[i] - b.row(y)[i]));
    return largest;
}

// The fixed-point passes against the exact kernel in floats (the general path), clamped edges: full
// resolution below sigma 8, the shrunk picture from there, odd sizes, pictures smaller than the
// kernel, and a blur onto its own source.
TEST(GaussianBlur, PassesStayWithinALevelOfTheExactKernel) {
    struct Case {
        int width, height;
        std::vector<float> sigmas;
    };
    const Case cases[] = {{640, 480, {0.5f, 2.0f, 3.9f, 7.9f, 8.0f, 12.0f, 25.0f}},
                          {301, 203, {2.0f, 8.0f, 25.0f, 100.0f}},
                          {257, 5, {1.0f, 12.0f, 100.0f}},
                          {1, 1, {2.0f, 25.0f}},
                          {3, 2, {0.5f, 8.0f, 100.0f}}};
    for (const Case& c : cases)
        for (float sigma : c.sigmas) {
            auto source = makeTexture(c.width, c.height), fast = makeTexture(c.width, c.height);
            auto exact = makeTexture(c.width, c.height);
            texture(*source);
            run(sigma, MPSImageEdgeMode::clamp, source, fast);
            MTLRasterizer::setGeneralPathsOnly(true);
            run(sigma, MPSImageEdgeMode::clamp, source, exact);
            MTLRasterizer::setGeneralPathsOnly(false);
            EXPECT_LE(largestDifference(*fast, *exact), 1) << c.width << " x " << c.height << ", sigma " << sigma;
            run(sigma, MPSImageEdgeMode::clamp, source, source);
            EXPECT_EQ(largestDifference(*source, *fast), 0)
                << c.width << " x " << c.height << " in place, sigma " << sigma;
        }
}

// The steps at each width the processor has (32 and 16 values per instruction) give the portable
// steps' bytes exactly, on rows split into several tiles, with tails of every length, at full and
// shrunk resolution; and all stay within a level of the exact kernel.
TEST(GaussianBlur, EveryStepWidthGivesThePortableBytes) {
    struct Case {
        int width, height;
        float sigma;
    };
    const Case cases[] = {{2048, 40, 2.0f},  {2048, 24, 7.9f},  {1001, 37, 0.5f},  {1001, 37, 3.0f},
                          {517, 300, 25.0f}, {2047, 61, 25.0f}, {2048, 9, 100.0f}, {37, 29, 12.0f}};
    for (const Case& c : cases) {
        auto source = makeTexture(c.width, c.height), exact = makeTexture(c.width, c.height);
        texture(*source);
        MTLRasterizer::setGeneralPathsOnly(true);
        run(c.sigma, MPSImageEdgeMode::clamp, source, exact);
        MTLRasterizer::setGeneralPathsOnly(false);
        std::shared_ptr<MTLTexture> portable;
        for (int width : {8, 16, 32}) {
            auto fast = makeTexture(c.width, c.height);
            mps::limitStepWidth(width);
            run(c.sigma, MPSImageEdgeMode::clamp, source, fast);
            mps::limitStepWidth(32);
            const std::string name = std::to_string(c.width) + " x " + std::to_string(c.height) + ", sigma " +
                                     std::to_string(c.sigma) + ", " + std::to_string(width) + " values a step";
            EXPECT_LE(largestDifference(*fast, *exact), 1) << name;
            if (portable)
                EXPECT_EQ(largestDifference(*fast, *portable), 0) << name;
            else
                portable = fast;
        }
    }
}
