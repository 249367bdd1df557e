// A picture drawn smaller is resampled once per size and kept with the picture: the kept level
// has the pixels of a fresh resample, drawing again reuses it, and it goes with its picture.
#include "Platform/CoreGraphics/CGContext.h"
#include "Platform/CoreGraphics/CGImage.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Thin dark lines on a light ground: what breaks up when a picture is sampled without averaging.
CGImageRef linedPicture(int width, int height, int spacing = 16) {
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &pixels[(std::size_t(y) * width + x) * 4];
            const bool line = x % spacing == 0 || y % spacing == 0;
            p[0] = line ? 0 : 230, p[1] = line ? 0 : std::uint8_t(x % 256), p[2] = line ? 0 : 200, p[3] = 255;
        }
    return CGImage::create(width, height, std::move(pixels));
}

std::vector<std::uint8_t> drawn(const CGImageRef& picture, const CGAffineTransform& placement, int w, int h) {
    auto context = CGContext::create(nullptr, w, h, 8, 0, kCGImageAlphaPremultipliedLast);
    context->drawImage(picture, placement);
    return std::vector<std::uint8_t>(context->data(), context->data() + std::size_t(w) * h * 4);
}

TEST(CGImageResampling, TheKeptLevelIsAFreshResampleMadeOncePerSizeAndGoesWithThePicture) {
    auto picture = linedPicture(640, 480);
    CGImageRef level = picture->resampled(160, 120);
    ASSERT_TRUE(level);
    ASSERT_EQ(level->width(), 160);
    ASSERT_EQ(level->height(), 120);
    cv::Mat fresh;
    cv::resize(cv::Mat(480, 640, CV_8UC4, const_cast<std::uint8_t*>(picture->data())), fresh, cv::Size(160, 120), 0,
               0, cv::INTER_AREA);
    EXPECT_EQ(std::memcmp(level->data(), fresh.data, level->bytesPerRow() * 120), 0);
    EXPECT_EQ(picture->resampled(160, 120), level) << "made once for the size";
    EXPECT_NE(picture->resampled(320, 240), level) << "another size, another level";

    // Drawing at the size uses the kept level and shows what drawing a fresh copy shows.
    const auto quarter = CGAffineTransform::scale(0.25, 0.25);
    const auto cachedDraw = drawn(picture, quarter, 160, 120);
    const auto freshDraw = drawn(linedPicture(640, 480), quarter, 160, 120);
    EXPECT_EQ(cachedDraw, freshDraw);
    EXPECT_EQ(picture->resampled(160, 120), level) << "the draw reused the level";

    std::weak_ptr<const CGImage> kept = level;
    level.reset();
    EXPECT_FALSE(kept.expired()) << "kept while the picture lives";
    picture.reset();
    EXPECT_TRUE(kept.expired()) << "dropped with its picture";
}

TEST(CGImageResampling, ARotatedSmallDrawSamplesAnAveragedLevelSoThinLinesKeepTheirTone) {
    // A line every fourth pixel: each pixel of the quarter-size level holds a line's share.
    auto picture = linedPicture(800, 800, 4);
    // A quarter of the size, turned by 30 degrees about the centre of a 200 x 200 target.
    const auto placement = CGAffineTransform::translation(-400, -400)
                               .concatenating(CGAffineTransform::scale(0.25, 0.25))
                               .concatenating(CGAffineTransform::rotation(M_PI / 6))
                               .concatenating(CGAffineTransform::translation(100, 100));
    const auto pixels = drawn(picture, placement, 200, 200);
    // Averaged, every pixel near the centre mixes line and ground; point samples would hit
    // either the dark lines or the light ground.
    int extremes = 0, inside = 0;
    for (int y = 70; y < 130; ++y)
        for (int x = 70; x < 130; ++x, ++inside) {
            const int red = pixels[(std::size_t(y) * 200 + x) * 4];
            if (red < 40 || red > 225) ++extremes;
        }
    EXPECT_LT(extremes, inside / 10);
    EXPECT_TRUE(picture->resampled(200, 200)) << "the level of the drawn size";
}

}  // namespace
