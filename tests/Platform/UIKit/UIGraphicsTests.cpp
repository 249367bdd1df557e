// Image contexts and renderers: scale, flipped coordinates, the per-thread stack.
#include <gtest/gtest.h>

#include <thread>

#include "Platform/UIKit/UIGraphics.h"
#include "Platform/UIKit/UIScreen.h"

namespace {

// Returns the four bytes of a pixel as red, green, blue and alpha, with row 0 at the top. Nothing
// checks the range, so x and y must lie inside the image.
std::array<int, 4> pixelAt(const CGImage& image, int x, int y) {
    const std::uint8_t* p = image.row(y) + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

struct UIGraphicsTest : ::testing::Test {
    // Tests here change the scale of the shared screen, which would otherwise carry over into
    // later tests.
    void TearDown() override { UIScreen::main()->reset(); }
};

}  // namespace

TEST_F(UIGraphicsTest, ImageContextsDrawInPointsFromTheTopLeft) {
    UIScreen::main()->setScale(3);
    UIGraphicsBeginImageContextWithOptions({100, 50}, false, 0);  // 0: the screen's scale
    UIColor::red()->setFill();
    UIGraphicsGetCurrentContext()->fill(CGRect(0, 0, 10, 10));
    // The image has to be taken before the context is ended, since ending it pops it off the
    // stack.
    const UIImageRef image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->scale(), 3);
    EXPECT_EQ(image->size(), (CGSize{100, 50}));
    EXPECT_EQ(image->cgImage()->width(), 300);
    // At scale 3 the 10-point square covers pixels 0 to 29 both ways, so 29 is the last one filled
    // and 31 lies just outside.
    EXPECT_EQ(pixelAt(*image->cgImage(), 29, 29), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(*image->cgImage(), 31, 31)[3], 0);
    // Row 149 is the last of 150. Without the flip to a top-left origin, the square would land
    // there.
    EXPECT_EQ(pixelAt(*image->cgImage(), 5, 149)[3], 0) << "nothing at the bottom";
}

TEST_F(UIGraphicsTest, TheStackNestsAndEmptySizesPushNothing) {
    EXPECT_FALSE(UIGraphicsGetCurrentContext());
    UIGraphicsBeginImageContextWithOptions({10, 10}, false, 1);
    const CGContextRef outer = UIGraphicsGetCurrentContext();
    // As nothing is pushed, this call needs no matching end: the three begins in this test are
    // balanced by two ends.
    UIGraphicsBeginImageContextWithOptions({0, 10}, false, 1);
    EXPECT_EQ(UIGraphicsGetCurrentContext(), outer) << "an empty size pushes no context";
    UIGraphicsBeginImageContextWithOptions({5, 5}, false, 1);
    EXPECT_NE(UIGraphicsGetCurrentContext(), outer);
    // Another thread has a stack of its own.
    std::thread([] { EXPECT_FALSE(UIGraphicsGetCurrentContext()); }).join();
    UIGraphicsEndImageContext();
    EXPECT_EQ(UIGraphicsGetCurrentContext(), outer);
    UIGraphicsEndImageContext();
    EXPECT_FALSE(UIGraphicsGetCurrentContext());
    // With the stack empty there is no context to take an image from, so the result is null.
    EXPECT_FALSE(UIGraphicsGetImageFromCurrentImageContext());
    UIGraphicsEndImageContext();  // unbalanced: harmless
}

TEST_F(UIGraphicsTest, RenderersUseTheScreenScaleAndHonourOpacity) {
    UIScreen::main()->setScale(3);
    CGContextRef during;
    // The renderer pushes its context only while the block runs, which is why the block saves it
    // for the checks afterwards.
    const UIImageRef image = UIGraphicsImageRenderer({100, 100}).image([&](UIGraphicsImageRendererContext& c) {
        during = UIGraphicsGetCurrentContext();
        UIColor::blue()->setFill();
        c.fill(CGRect(0, 0, 50, 100));
    });
    ASSERT_TRUE(image);
    EXPECT_TRUE(during);
    EXPECT_FALSE(UIGraphicsGetCurrentContext());
    EXPECT_EQ(image->cgImage()->width(), 300) << "100 points on a 3x screen";
    EXPECT_EQ(pixelAt(*image->cgImage(), 10, 10), (std::array<int, 4>{0, 0, 255, 255}));
    // The fill stops at 50 points, or pixel 150, so pixel 200 is still transparent.
    EXPECT_EQ(pixelAt(*image->cgImage(), 200, 10)[3], 0);

    UIGraphicsImageRendererFormat opaque;
    opaque.opaque = true;
    const UIImageRef solid = UIGraphicsImageRenderer({4, 4}, opaque).image([](UIGraphicsImageRendererContext& c) {
        UIColor::white(1, 0.5)->setFill();
        c.fill(CGRect(0, 0, 4, 4));
    });
    // Half-opaque white over black is 0.5 * 255 = 127.5, stored as 128, while alpha stays at 255.
    EXPECT_EQ(pixelAt(*solid->cgImage(), 1, 1), (std::array<int, 4>{128, 128, 128, 255})) << "over black, no alpha";
    EXPECT_FALSE(UIGraphicsImageRenderer({0, 4}).image({}));
}

TEST_F(UIGraphicsTest, ColoursAndFonts) {
    const UIColorRef accent = UIColor::named("BaseAccentColor");
    ASSERT_TRUE(accent);
    EXPECT_EQ(accent->alpha(), 1);
    ASSERT_TRUE(UIColor::named("startColor_25"));
    EXPECT_FALSE(UIColor::named("NoSuchColour"));
    CGFloat r, g, b, a;
    UIColor::red()->withAlphaComponent(0.25)->getRed(r, g, b, a);
    EXPECT_EQ(r, 1);
    // 0.25 has an exact binary form and can be compared directly; 0.4 below has none, hence the
    // tolerance.
    EXPECT_EQ(a, 0.25);
    CGFloat w;
    UIColor::white(0.4, 1)->getWhite(w, a);
    EXPECT_NEAR(w, 0.4, 1e-9);

    const UIFontRef regular = UIFont::systemFont(20);
    const UIFontRef bold = UIFont::boldSystemFont(20);
    EXPECT_EQ(regular->pointSize(), 20);
    EXPECT_GT(regular->lineHeight(), 20);
    // The descender is measured from the baseline, so the part below it is negative.
    EXPECT_LT(regular->descender(), 0);
    const CGSize size = sizeOfText("Please wait...", *regular);
    EXPECT_GT(size.width, 100);
    EXPECT_GT(sizeOfText("Please wait...", *bold).width, size.width);
    EXPECT_EQ(sizeOfText("", *regular).width, 0);
    // A path in place of a font name must give null, not open a file.
    EXPECT_FALSE(UIFont::named("../../etc/passwd", 12));
    // A font the bundle declares but does not carry falls back to the system font; others are absent.
    const UIFontRef declared = UIFont::named("DMSans-Regular", 20);
    ASSERT_TRUE(declared);
    // Equal width to the regular system font shows that the fallback was used at the same size.
    EXPECT_EQ(sizeOfText("Please wait...", *declared).width, size.width);
    EXPECT_FALSE(UIFont::named("NoSuchFont", 12));

    // Uses the measured size, so the text is drawn into just the room that sizeOfText reported,
    // one pixel per point.
    UIGraphicsBeginImageContextWithOptions(size, false, 1);
    drawText("Please wait...", {0, 0}, *regular, *UIColor::black());
    const UIImageRef text = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    // Counts pixels more than half opaque. The context starts transparent, so these can only come
    // from the drawn text.
    int inked = 0;
    for (int y = 0; y < text->cgImage()->height(); ++y)
        for (int x = 0; x < text->cgImage()->width(); ++x) inked += pixelAt(*text->cgImage(), x, y)[3] > 128;
    EXPECT_GT(inked, 200);
}
