// The compositor draws layer trees; pixel probes check what lands where.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

#include "Platform/CoreGraphics/CGContext.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/QuartzCore/CAGradientLayer.h"
#include "Platform/QuartzCore/CALayer.h"
#include "Platform/QuartzCore/CARenderer.h"
#include "Platform/QuartzCore/CAShapeLayer.h"

namespace {

using RGBA = std::array<int, 4>;

// A pixel is four bytes, so x = 5 starts 20 bytes into its row. The bytes come back in stored
// order, which the tests read as red, green, blue, alpha with colour premultiplied. Nothing checks
// the range: x and y must lie inside the image, and they count pixels, not points.
RGBA pixel(const CGImageRef& image, int x, int y) {
    const std::uint8_t* p = image->row(y) + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

// The default slack of 3 levels absorbs rounding, such as 127 against 128 for a half-covered
// channel.
void expectNear(const RGBA& actual, const RGBA& expected, int tolerance = 3) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "channel " << i;
}

// The root gets no background, so a pixel that nothing draws on reads {0, 0, 0, 0}. Several tests
// rely on that to tell "not drawn" from "drawn".
std::shared_ptr<CALayer> root(CGFloat w, CGFloat h) {
    auto layer = CALayer::layer();
    layer->setFrame({0, 0, w, h});
    return layer;
}

// The frame is in the coordinates of whichever layer the box is later added to, not of the root.
std::shared_ptr<CALayer> box(const CGRect& frame, const CGColor& color) {
    auto layer = CALayer::layer();
    layer->setFrame(frame);
    layer->setBackgroundColor(color);
    return layer;
}

const CGColor red{1, 0, 0, 1};
const CGColor blue{0, 0, 1, 1};

class CompositorTest : public ::testing::Test {
protected:
    void SetUp() override { RunLoop::main().useManualClock(true); }
};

}  // namespace

TEST_F(CompositorTest, RoundedCornersClipSublayersOnlyWhenMasking) {
    for (bool masks : {true, false}) {
        auto top = root(40, 40);
        auto card = box({0, 0, 40, 40}, blue);
        // The corner arc is centred at (15, 15). The middle of pixel (1, 1) is about 19.1 away
        // from it, more than the radius, so a clipped corner is clear there.
        card->setCornerRadius(15);
        card->setMasksToBounds(masks);
        // The red box covers the whole card, so red in the corner means the sublayer spilled past
        // the rounding.
        card->addSublayer(box({0, 0, 40, 40}, red));
        top->addSublayer(card);
        auto image = CARenderer::image(*top, 1);
        ASSERT_TRUE(image);
        // The corner pixel lies outside the rounded outline; the centre inside.
        expectNear(pixel(image, 1, 1), masks ? RGBA{0, 0, 0, 0} : RGBA{255, 0, 0, 255});
        expectNear(pixel(image, 20, 20), {255, 0, 0, 255});
    }
}

TEST_F(CompositorTest, MaskedCornersRoundOnlyTheChosenCorners) {
    auto top = root(40, 40);
    // Masking is left off here: the card's own background is rounded even without it.
    auto card = box({0, 0, 40, 40}, blue);
    card->setCornerRadius(15);
    card->setMaskedCorners(kCALayerMinXMinYCorner | kCALayerMaxXMinYCorner);  // the top edge
    top->addSublayer(card);
    auto image = CARenderer::image(*top, 1);
    expectNear(pixel(image, 1, 1), {0, 0, 0, 0});
    // Pixel (1, 38) mirrors (1, 1) at the bottom edge, where y is largest. That corner was not
    // chosen, so it stays square and blue.
    expectNear(pixel(image, 1, 38), {0, 0, 255, 255});
}

TEST_F(CompositorTest, GroupOpacityComposesOverlappingSublayersAsOnePicture) {
    auto top = root(20, 20);
    top->setBackgroundColor(CGColor::white());
    auto group = CALayer::layer();
    group->setFrame({0, 0, 20, 20});
    // The fade belongs to the group, so its sublayers must be drawn together first and faded once.
    // Fading each alone would put half blue over half-red, giving about (128, 64, 191) at (5, 10)
    // instead of (128, 128, 255).
    group->setOpacity(0.5);
    group->addSublayer(box({0, 0, 20, 20}, red));
    group->addSublayer(box({0, 0, 10, 20}, blue));  // overlaps red on the left half
    top->addSublayer(group);
    auto image = CARenderer::image(*top, 1);
    // Half blue over white, not blue over half-red.
    expectNear(pixel(image, 5, 10), {128, 128, 255, 255});
    expectNear(pixel(image, 15, 10), {255, 128, 128, 255});
}

TEST_F(CompositorTest, TranslucentGroupKeepsSublayersOutsideItsBounds) {
    auto top = root(40, 20);
    auto group = box({10, 0, 10, 10}, red);
    group->setOpacity(0.5);
    // This box lies wholly outside the group's 10 x 10 bounds. A group picture cut to those bounds
    // would lose it.
    group->addSublayer(box({15, 5, 10, 10}, blue));  // reaches (25...35, 5...15) in the root
    top->addSublayer(group);
    auto image = CARenderer::image(*top, 1);
    // Half opacity halves the colour as well as the alpha: 255 x 0.5 rounds to 128 in both.
    expectNear(pixel(image, 12, 2), {128, 0, 0, 128});  // premultiplied
    expectNear(pixel(image, 30, 10), {0, 0, 128, 128});
    expectNear(pixel(image, 5, 5), {0, 0, 0, 0});
}

TEST_F(CompositorTest, RenderInContextUsesTheLayersOwnSpace) {
    auto parent = root(100, 100);
    auto child = box({60, 60, 10, 10}, red);
    parent->addSublayer(child);
    // The row length is 10 pixels x 4 bytes = 40.
    auto context = CGContext::create(nullptr, 10, 10, 8, 40, kCGImageAlphaPremultipliedLast);
    // Together these two steps map y to 10 - y, turning the context's upward axis into the layer's
    // downward one. The shift has to come first: after the flip, a move by 10 would go the other
    // way and push the box out of the picture.
    context->translateBy(0, 10);
    context->scaleBy(1, -1);
    // The child's position in its parent must not count. Drawn at (60, 60) it would miss the 10 x
    // 10 context and leave the probe clear.
    child->render(context);
    expectNear(pixel(context->makeImage(), 5, 5), {255, 0, 0, 255});
}

TEST_F(CompositorTest, GradientRunsFromStartColourToEndColour) {
    auto top = root(100, 10);
    auto gradient = CAGradientLayer::layer();
    gradient->setFrame({0, 0, 100, 10});
    gradient->colors = {red, blue};
    // The points are fractions of the bounds, so the gradient runs level from (0, 5) to (100, 5).
    gradient->startPoint = {0, 0.5};
    gradient->endPoint = {1, 0.5};
    top->addSublayer(gradient);
    auto image = CARenderer::image(*top, 1);
    // Pixel centres sit half a point in. Pixel 50 is therefore at 0.505 of the way, about 126 red
    // and 129 blue, within the tolerance of 6.
    RGBA left = pixel(image, 0, 5), middle = pixel(image, 50, 5), right = pixel(image, 99, 5);
    EXPECT_GT(left[0], 245);
    EXPECT_LT(left[2], 10);
    EXPECT_GT(right[2], 245);
    EXPECT_LT(right[0], 10);
    EXPECT_NEAR(middle[0], 128, 6);
    EXPECT_NEAR(middle[2], 128, 6);
}

TEST_F(CompositorTest, TransformTurnsAboutTheAnchorAndSublayersFollowZPosition) {
    auto top = root(40, 40);
    // A 30 x 10 bar centred at (20, 20), turned a quarter turn: it stands 10 wide, 30 high.
    auto bar = box({5, 15, 30, 10}, red);
    // The frame was set while the transform was still identity, so the bounds stay 30 x 10. Turned
    // about its centre, the bar covers x 15...25 and y 5...35: (20, 8) is newly covered and (8,
    // 20) no longer is.
    bar->setAffineTransform(CGAffineTransform::rotation(M_PI / 2));
    top->addSublayer(bar);
    auto front = box({0, 0, 10, 10}, blue);
    front->setZPosition(1);
    top->insertSublayer(front, 0);  // first in the list, drawn last
    // This red box has the same frame as the blue one and comes later in the list, so only the z
    // position can keep blue on top.
    top->addSublayer(box({0, 0, 10, 10}, red));
    auto image = CARenderer::image(*top, 1);
    expectNear(pixel(image, 20, 8), {255, 0, 0, 255});
    expectNear(pixel(image, 8, 20), {0, 0, 0, 0});
    expectNear(pixel(image, 5, 5), {0, 0, 255, 255});
    // The frame is the box around the turned bounds. The cosine of a quarter turn is not exactly
    // zero in floating point, hence the small tolerance.
    EXPECT_NEAR(bar->frame().size.height, 30, 1e-9);
}

TEST_F(CompositorTest, BorderContentsGravityAndShape) {
    auto top = root(40, 40);
    auto framed = box({0, 0, 40, 40}, CGColor::white());
    framed->setBorderWidth(4);
    framed->setBorderColor(blue);
    std::vector<std::uint8_t> redPixels;
    // Sixteen opaque red pixels make the 64 bytes of a 4 x 4 image.
    for (int i = 0; i < 16; ++i) redPixels.insert(redPixels.end(), {255, 0, 0, 255});
    framed->setContents(CGImage::create(4, 4, redPixels));
    // Unscaled and centred, the image covers 18...22 on both axes, so (19, 19) is red and (23, 20)
    // is still white.
    framed->setContentsGravity(CALayerContentsGravity::center);  // 4 x 4 points in the middle
    top->addSublayer(framed);
    auto shape = CAShapeLayer::layer();
    shape->setFrame({0, 0, 40, 40});
    CGPath triangle;
    triangle.move({30, 30});
    triangle.addLine({38, 30});
    triangle.addLine({38, 38});
    triangle.closeSubpath();
    shape->setPath(triangle);
    shape->fillColor = CGColor{0, 1, 0, 1};
    top->addSublayer(shape);
    auto image = CARenderer::image(*top, 1);
    // The border lies inside the bounds and takes the outer 4 points on each side.
    expectNear(pixel(image, 1, 20), {0, 0, 255, 255});
    expectNear(pixel(image, 10, 10), {255, 255, 255, 255});
    expectNear(pixel(image, 19, 19), {255, 0, 0, 255});
    expectNear(pixel(image, 23, 20), {255, 255, 255, 255});
    // Here x = 37 is also on the blue border, which starts at 36. Green shows that the shape,
    // added later, is drawn over it.
    expectNear(pixel(image, 37, 33), {0, 255, 0, 255});
}

TEST_F(CompositorTest, HiddenAndTransparentLayersDrawNothing) {
    auto top = root(10, 10);
    auto hidden = box({0, 0, 10, 10}, red);
    hidden->setHidden(true);
    auto clear = box({0, 0, 10, 10}, blue);
    clear->setOpacity(0);
    top->addSublayer(hidden);
    top->addSublayer(clear);
    expectNear(pixel(CARenderer::image(*top, 1), 5, 5), {0, 0, 0, 0});
}

// A fade starts below half a byte level: such a layer is skipped, and must change no pixel; one
// a level strong must show.
TEST_F(CompositorTest, LayersFadedBelowHalfALevelLeaveEveryPixelAsItWas) {
    // Returns a copy of the picture's bytes, because the image itself goes out of scope with the
    // lambda. Without a fade the veil is left out, which gives the picture to compare with.
    auto scene = [](std::optional<float> fade) {
        auto top = root(20, 20);
        top->addSublayer(box({0, 0, 20, 20}, CGColor{0.2, 0.6, 0.9, 1}));
        if (fade) {
            auto veil = box({0, 0, 20, 20}, CGColor{1, 1, 1, 0.9});
            veil->addSublayer(box({5, 5, 10, 10}, red));
            veil->setOpacity(*fade);
            top->addSublayer(veil);
        }
        const CGImageRef image = CARenderer::image(*top, 1);
        return std::vector<std::uint8_t>(image->data(), image->data() + image->bytesPerRow() * 20);
    };
    const auto bare = scene(std::nullopt);
    // In byte levels, 0.0005 x 255 is about 0.13 and 0.0019 x 255 about 0.48, both under a half;
    // 0.004 x 255 is about 1.02 and has to show.
    for (float fade : {0.0005f, 0.0019f}) EXPECT_EQ(scene(fade), bare) << fade;
    for (float fade : {0.004f, 0.5f}) EXPECT_NE(scene(fade), bare) << fade;
}

// A shadow lies under the layer, moved by the offset (down is positive), scaled with the
// picture, faded by the shadow's opacity and the layer's own, and soft by the radius.
TEST_F(CompositorTest, ShadowFallsUnderTheLayerAtItsOffset) {
    struct Case {
        CGFloat scale, radius, layerOpacity;
    };
    for (const Case& c : {Case{1, 0, 1}, Case{2, 0, 1}, Case{1, 0, 0.5}, Case{1, 2, 1}}) {
        auto top = root(60, 60);
        // The card covers 20...30 on both axes. Moved by (6, 8), its shadow covers x 26...36 and y
        // 28...38.
        auto card = box({20, 20, 10, 10}, red);
        card->shadowColor = CGColor{0, 0, 1, 1};
        card->shadowOpacity = 0.8f;
        card->shadowRadius = c.radius;
        card->shadowOffset = {6, 8};
        card->setOpacity(static_cast<float>(c.layerOpacity));
        top->addSublayer(card);
        auto image = CARenderer::image(*top, c.scale);
        ASSERT_TRUE(image);
        // Probes are given in points and turned into pixels here: at scale 2, (33, 35) reads pixel
        // (66, 70).
        auto at = [&](CGFloat x, CGFloat y) { return pixel(image, int(x * c.scale), int(y * c.scale)); };
        // At full layer opacity this is 204, at half opacity 102. The blue channel is expected to
        // equal it, since colour is premultiplied.
        const int shadowAlpha = int(std::lround(255 * 0.8 * c.layerOpacity));
        // Inside the shadow, clear of the layer; the layer itself covers its own shadow.
        expectNear(at(33, 35), {0, 0, shadowAlpha, shadowAlpha}, c.radius > 0 ? 40 : 3);
        EXPECT_EQ(at(22, 22)[0], int(std::lround(255 * c.layerOpacity)));
        expectNear(at(18, 18), {0, 0, 0, 0});
        if (c.radius == 0) {
            // This probe is just beyond the shadow's lower right corner at (36, 38), and (35, 37)
            // is just inside it. A hard edge leaves the outer one clear; a blur spreads into it
            // and thins the inner one.
            expectNear(at(37, 39), {0, 0, 0, 0});
        } else {
            EXPECT_GT(at(37, 39)[3], 0) << "a radius softens the edge outward";
            EXPECT_LT(at(35, 37)[3], shadowAlpha) << "and inward";
        }
    }
}

TEST_F(CompositorTest, ShadowPathGivesTheShapeAndNoColourNoShadow) {
    auto top = root(60, 60);
    auto card = CALayer::layer();  // draws nothing itself
    card->setFrame({10, 10, 20, 20});
    card->shadowOpacity = 1;
    card->shadowRadius = 0;
    card->shadowOffset = {0, 0};
    CGPath square;
    // The path is in the layer's own coordinates, so in the root the shadow covers 10...15.
    square.addRect({0, 0, 5, 5});
    card->shadowPath = square;
    top->addSublayer(card);
    expectNear(pixel(CARenderer::image(*top, 1), 12, 12), {0, 0, 0, 0});  // no shadow colour
    // The same tree is rendered again after this one change, so the new shadow can only come from
    // the colour.
    card->shadowColor = CGColor{0, 0, 0, 1};
    auto image = CARenderer::image(*top, 1);
    expectNear(pixel(image, 12, 12), {0, 0, 0, 255});
    // This point is inside the layer's frame but outside the path: the path replaces the layer's
    // outline.
    expectNear(pixel(image, 17, 17), {0, 0, 0, 0});
}
