// Colour inversion of pictures: premultiplied pixels, scale and pixel size.
#include <gtest/gtest.h>

#include "Platform/CoreGraphics/CGImage.h"
#include "Src/BackgroundErase/UIImageInvertedColors.h"
#include "tests/ObjectRemoval/CanvasFixture.h"

using canvas_test::makePicture;
using canvas_test::Pixel;
using canvas_test::pixelAt;

TEST(InvertedColors, InvertsColourUnderAlphaAndKeepsSizeAndScale) {
    const Pixel in[] = {{0, 0, 0, 255}, {255, 255, 255, 255}, {50, 100, 0, 128}, {0, 0, 0, 0}, {10, 20, 30, 40}};
    // Colours are premultiplied, so the inverse is alpha minus colour rather than 255 minus
    // colour: {50, 100, 0, 128} gives 128 - 50 = 78, 128 - 100 = 28 and 128 - 0 = 128. Alpha stays
    // as it is, and a fully transparent pixel stays all zero.
    const Pixel out[] = {{255, 255, 255, 255}, {0, 0, 0, 255}, {78, 28, 128, 128}, {0, 0, 0, 0}, {30, 20, 10, 40}};
    UIImageRef picture = makePicture(5, 3, [&in](int x, int) { return in[x]; });
    // Wrapping the same bitmap again at scale 2 makes its size in points differ from its 5 x 3
    // pixels, so an inverse that fell back to scale 1 would show up below.
    picture = UIImage::create(picture->cgImage(), 2, UIImageOrientation::up);
    const UIImageRef inverted = invertedColors(*picture);
    ASSERT_NE(inverted, nullptr);
    EXPECT_EQ(inverted->scale(), 2);
    EXPECT_EQ(inverted->cgImage()->width(), 5);
    EXPECT_EQ(inverted->cgImage()->height(), 3);
    EXPECT_EQ(inverted->size(), picture->size());
    for (int x = 0; x < 5; ++x) {
        SCOPED_TRACE(x);
        const Pixel p = pixelAt(inverted, x, 2);
        EXPECT_EQ(p.r, out[x].r);
        EXPECT_EQ(p.g, out[x].g);
        EXPECT_EQ(p.b, out[x].b);
        EXPECT_EQ(p.a, out[x].a);
    }
    // Twice inverted is the picture again.
    EXPECT_EQ(pixelAt(invertedColors(*inverted), 2, 0).g, 100);
}

TEST(InvertedColors, APictureWithoutABitmapHasNoInverse) {
    EXPECT_EQ(invertedColors(UIImage(nullptr, 1, UIImageOrientation::up)), nullptr);
}
