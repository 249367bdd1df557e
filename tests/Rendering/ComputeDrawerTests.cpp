// The overlay tint and the compute drawers: inversion, cut-outs and the inpainting blend.

#include <gtest/gtest.h>

#include "RenderingTestSupport.h"
#include "Src/Rendering/BackgroundEraseDrawer.h"
#include "Src/Rendering/ImageInverter.h"
#include "Src/Rendering/ImageMaskingDrawer.h"
#include "Src/Rendering/InpaintingBlendDrawer.h"
#include "Src/Rendering/MTLTextureExtensions.h"
#include "Src/Rendering/OverlayDrawer.h"
#include "Platform/MetalKit/CAMetalDrawable.h"

using namespace rendertest;

namespace {

// Runs the tint, inversion, blend and cut-out drawers on solid or two-tone masks, where each
// expected pixel can be worked out by hand. White in a mask selects the tint, the inpainted
// picture or the area the background eraser keeps, while the image masking drawer clears that same
// area. Pictures are turned into textures for the drawers that work on textures; the inverter and
// the inpainting blend take and return images, and give null for a null input.
const RGBA kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255};

// White on the left half ("the person"), black on the right.
UIImageRef halfMask(int width, int height) {
    return makeImage(width, height, [width](int x, int) { return x < width / 2 ? kWhite : kBlack; });
}

// Channels wrap past 255, but at the 32 by 20 used here they do not: the last pixel holds 31 * 7 =
// 217 and 19 * 11 = 209. Each position has its own colour, so a shifted read shows up.
UIImageRef gradientPicture(int width, int height) {
    return makeImage(width, height, [](int x, int y) { return RGBA{uint8_t(x * 7), uint8_t(y * 11), 90, 255}; });
}

}  // namespace

TEST(OverlayDrawer, BlackMaskKeepsThePictureWhiteMaskTints) {
    auto picture = RenderingResources::makeTexture(gradientPicture(32, 20));
    auto target = RenderingResources::makeEmptyTexture(32, 20);
    OverlayDrawer drawer({1, 0, 0, 0.5f});
    drawer.drawToTexture(picture, solidTexture(32, 20, kBlack), target);
    // The far corner also proves that the pass reaches the last column and row.
    EXPECT_EQ(pixel(*target, 31, 19), pixel(*picture, 31, 19));
    drawer.drawToTexture(picture, solidTexture(32, 20, kWhite), target);
    const RGBA p = pixel(*picture, 10, 10), t = pixel(*target, 10, 10);
    // Tinting with red at alpha 0.5 averages picture and tint. Pixel (10, 10) is 70, 110, 90, so
    // the expected bytes are 163, 55 and 45 after the cast drops the fraction.
    EXPECT_TRUE(near(t, {uint8_t((p[0] + 255) / 2.0 + 0.5), uint8_t(p[1] / 2.0 + 0.5), uint8_t(p[2] / 2.0 + 0.5), 255}))
        << describe(t);
    EXPECT_EQ(OverlayDrawer().overlayColorValue, (std::vector<float>{0.36f, 0.76f, 0.92f, 0.9f}));
}

TEST(OverlayDrawer, DrawToDrawablePresentsIt) {
    auto target = RenderingResources::makeEmptyTexture(16, 16);
    int presented = 0;
    // The drawable wraps the target, so the painted pixels can be read from it afterwards, while
    // the callback counts presentations.
    auto drawable = std::make_shared<CAMetalDrawable>(target, [&](const std::shared_ptr<MTLTexture>&) { ++presented; });
    OverlayDrawer({1, 0, 0, 0.5f}).drawToDrawable(solidTexture(16, 16, kBlack), solidTexture(16, 16, kWhite), drawable);
    EXPECT_EQ(presented, 1);
    EXPECT_TRUE(near(pixel(*target, 15, 15), {128, 0, 0, 255}));
}

TEST(ImageInverter, InvertsAndInvertingTwiceRestores) {
    auto mask = halfMask(20, 10);
    auto inverted = ImageInverter().invert(mask);
    // Stops the test here, since the lines below dereference the image.
    ASSERT_NE(inverted, nullptr);
    EXPECT_EQ(inverted->scale(), 1);
    EXPECT_EQ(pixel(*inverted, 2, 5), kBlack);
    EXPECT_EQ(pixel(*inverted, 18, 5), kWhite);
    auto twice = ImageInverter().invert(inverted);
    EXPECT_EQ(pixel(*twice, 2, 5), kWhite);
    EXPECT_EQ(ImageInverter().invert(nullptr), nullptr);
}

TEST(InpaintingBlendDrawer, MaskChoosesBetweenOriginalAndInpainted) {
    auto original = solidImage(24, 24, {200, 10, 10, 255});
    auto inpainted = solidImage(24, 24, {10, 200, 10, 255});
    InpaintingBlendDrawer drawer;
    // One drawer serves all three calls, so nothing from an earlier blend may leak into the next.
    EXPECT_EQ(pixel(*drawer.blend(original, inpainted, solidImage(24, 24, kBlack)), 5, 5), (RGBA{200, 10, 10, 255}));
    EXPECT_EQ(pixel(*drawer.blend(original, inpainted, solidImage(24, 24, kWhite)), 5, 5), (RGBA{10, 200, 10, 255}));
    EXPECT_EQ(drawer.blend(original, nullptr, solidImage(24, 24, kWhite)), nullptr);
}

TEST(CutOutDrawers, ReadTheMaskOppositeWays) {
    auto picture = RenderingResources::makeTexture(solidImage(32, 16, {40, 80, 120, 255}));
    auto mask = RenderingResources::makeTexture(halfMask(32, 16));
    auto person = RenderingResources::makeEmptyTexture(32, 16);
    auto background = RenderingResources::makeEmptyTexture(32, 16);
    BackgroundEraseDrawer().draw(picture, mask, person);
    ImageMaskingDrawer().draw(picture, mask, background);
    // Neither draw was handed a command buffer to commit, so pending work is flushed before the
    // targets are read.
    RenderingResources::flush();
    EXPECT_EQ(pixel(*person, 3, 3), (RGBA{40, 80, 120, 255}));
    EXPECT_EQ(pixel(*person, 28, 3)[3], 0);
    // Column 3 lies in the white half and column 28 in the black one. Only alpha is checked where
    // a drawer erases, which leaves the colour there open.
    EXPECT_EQ(pixel(*background, 3, 3)[3], 0);
    EXPECT_EQ(pixel(*background, 28, 3), (RGBA{40, 80, 120, 255}));
}
