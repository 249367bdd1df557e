// The Gaussian blur: copies at sigma 0, keeps flat areas flat with clamped edges, spreads an edge
// symmetrically, keeps the variance for both the exact and the box-pass sigmas, and stays
// within a level of OpenCV's Gaussian.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <opencv2/imgproc.hpp>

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

// Against OpenCV's exact Gaussian on a textured picture, clamped edges: the running-sum boxes
// must pass for the real thing, for a small, a middle and the largest strength.
TEST(GaussianBlur, MatchesOpenCVWithinOneLevel) {
    const int width = 640, height = 480;
    auto source = makeTexture(width, height), destination = makeTexture(width, height);
    cv::Mat noise(height, width, CV_8UC4);
    cv::randu(noise, 0, 256);
    cv::Mat texture;
    cv::GaussianBlur(noise, texture, cv::Size(0, 0), 1.0);  // grain, not pure noise
    for (int y = 0; y < height; y += 60) cv::rectangle(texture, {0, y, width, 20}, cv::Scalar(250, 30, 30, 255), cv::FILLED);
    for (int y = 0; y < height; ++y) std::memcpy(source->row(y), texture.ptr(y), width * 4);
    for (float sigma : {2.0f, 25.0f, 100.0f}) {
        run(sigma, MPSImageEdgeMode::clamp, source, destination);
        cv::Mat expected;
        cv::GaussianBlur(texture, expected, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
        cv::Mat actual(height, width, CV_8UC4, destination->row(0), destination->bytesPerRow());
        const cv::Scalar difference = cv::mean(cv::abs(cv::Mat_<cv::Vec4s>(actual) - cv::Mat_<cv::Vec4s>(expected)));
        for (int c = 0; c < 4; ++c) EXPECT_LE(difference[c], 1.0) << "sigma " << sigma << " channel " << c;
    }
}
