// A picture drawn smaller is resampled once per size and kept with the picture: the kept level
// has the pixels of a fresh resample, drawing again reuses it, and it goes with its picture.
#include "Platform/CoreGraphics/CGContext.h"
#include "Platform/CoreGraphics/CGImage.h"
#include "tests/Platform/CoreGraphics/LevelError.h"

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

namespace {

std::shared_ptr<CGImage> writableCopy(const CGImage& picture) {
    std::vector<std::uint8_t> pixels(picture.data(), picture.data() + picture.bytesPerRow() * picture.height());
    return std::make_shared<CGImage>(picture.width(), picture.height(), std::move(pixels));
}

// Paints a box of dark and light stripes, the hardest case for a level redone in part.
void paintBox(CGImage& picture, const CGRect& box) {
    for (int y = int(box.minY()); y < int(box.maxY()); ++y)
        for (int x = int(box.minX()); x < int(box.maxX()); ++x) {
            std::uint8_t* p = picture.mutableData() + (std::size_t(y) * picture.width() + x) * 4;
            p[0] = (x + y) % 3 ? 250 : 5, p[1] = std::uint8_t(x * 7), p[2] = std::uint8_t(y * 5), p[3] = 255;
        }
}

}  // namespace

TEST(CGImageResampling, ALevelRedoneInABoxOrLentToTheNextPictureMatchesAFreshResampleWithinOneLevel) {
    struct Case {
        int levelWidth, levelHeight;
        CGRect box;
    } cases[] = {
        {160, 120, CGRect(101, 77, 150, 90)},  // a whole factor: blocks of 4 x 4
        {123, 97, CGRect(101, 77, 150, 90)},   // a fraction: spans cut through pixels
        {123, 97, CGRect(0, 0, 13, 480)},      // along the edge
        {640, 97, CGRect(300, 200, 7, 3)},     // one axis at full size, a speck
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.levelWidth << " x " << c.levelHeight);
        auto picture = writableCopy(*linedPicture(640, 480));
        CGImageRef held = picture->resampled(c.levelWidth, c.levelHeight);
        const std::vector<std::uint8_t> before(held->data(), held->data() + held->bytesPerRow() * held->height());
        paintBox(*picture, c.box);
        picture->updateResampled(c.box);
        CGImageRef level = picture->resampled(c.levelWidth, c.levelHeight);
        EXPECT_LE(levelError(*picture, *level), 1);
        // Whoever held the level keeps the pixels they had.
        EXPECT_NE(level, held);
        EXPECT_EQ(std::memcmp(held->data(), before.data(), before.size()), 0);

        // The next picture differs in another box and borrows the level instead of resampling whole.
        auto next = writableCopy(*picture);
        const CGRect other = c.box.offsetBy(40, 30).intersection(CGRect(0, 0, 640, 480));
        paintBox(*next, other);
        next->updateResampled(other, picture.get());
        EXPECT_LE(levelError(*next, *next->resampled(c.levelWidth, c.levelHeight)), 1);
        EXPECT_LE(levelError(*picture, *level), 1) << "the lender's level is left alone";
    }
}
