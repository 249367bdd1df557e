// View geometry, hit-testing, animation on the clock and snapshots of small trees.
#include <gtest/gtest.h>

#include <array>

#include "Platform/CoreGraphics/CGContext.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/QuartzCore/CARenderer.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UIView.h"

namespace {

using RGBA = std::array<int, 4>;

// Four bytes per pixel, red first; the point must lie inside the image, as nothing checks it.
RGBA probe(const CGImageRef& image, int x, int y) {
    const std::uint8_t* p = image->row(y) + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

// The default of 3 leaves room for rounding in blends, where half of 255 may come out as 127 or
// 128. Each channel is reported on its own.
void expectNear(const RGBA& actual, const RGBA& expected, int tolerance = 3) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "channel " << i;
}

// A picture whose left half is red and right half is green, 20 x 10 pixels.
UIImageRef halves() {
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) pixels.insert(pixels.end(), {std::uint8_t(x < 10 ? 255 : 0), std::uint8_t(x < 10 ? 0 : 255), 0, 255});
    return UIImage::create(CGImage::create(20, 10, pixels));
}

class ViewTest : public ::testing::Test {
protected:
    // Time then moves when a test calls advance, so durations are exact and nothing sleeps. The
    // main run loop is shared, hence the setting before each test.
    void SetUp() override { RunLoop::main().useManualClock(true); }
};

}  // namespace

TEST_F(ViewTest, GeometryConversionAndHitTesting) {
    auto root = std::make_shared<UIView>(CGRect{0, 0, 200, 200});
    auto child = std::make_shared<UIView>(CGRect{50, 50, 100, 100});
    auto grandchild = std::make_shared<UIView>(CGRect{10, 10, 20, 20});
    root->addSubview(child);
    child->addSubview(grandchild);
    // The grandchild sits at (10, 10) in a child at (50, 50), which makes (60, 60) in the root.
    EXPECT_EQ(grandchild->convertTo(CGPoint{0, 0}, root.get()), (CGPoint{60, 60}));
    // The grandchild spans 60 to 80 in root coordinates, the child 50 to 150. The deepest view
    // under the point wins, and x 250 is outside the root itself.
    EXPECT_EQ(root->hitTest({65, 65}, nullptr), grandchild);
    EXPECT_EQ(root->hitTest({100, 100}, nullptr), child);
    EXPECT_EQ(root->hitTest({250, 10}, nullptr), nullptr);
    // The child's left edge, 50 in the root, now shows content x -10, so the grandchild's x
    // becomes 50 + 10 + 10 = 70.
    child->setBounds({-10, 0, 100, 100});  // scrolled: content moves right
    EXPECT_EQ(grandchild->convertTo(CGPoint{0, 0}, root.get()), (CGPoint{70, 60}));
    grandchild->setHidden(true);
    // (75, 65) is inside the moved grandchild, but hidden views are passed over and the child
    // behind it answers.
    EXPECT_EQ(root->hitTest({75, 65}, nullptr), child);

    child->removeFromSuperview();
    // Views and layers form two parallel trees, and removal has to update both.
    EXPECT_TRUE(root->subviews().empty());
    EXPECT_TRUE(root->layer()->sublayers().empty());
}

TEST_F(ViewTest, AutoresizingAndLayoutOnTheNextTurn) {
    struct Counting : UIView {
        using UIView::UIView;
        int layouts = 0;
        void layoutSubviews() override { ++layouts; }
    };
    auto parent = std::make_shared<Counting>(CGRect{0, 0, 100, 100});
    auto stretch = std::make_shared<UIView>(CGRect{10, 10, 80, 80});
    stretch->autoresizingMask = static_cast<UIViewAutoresizing>(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    parent->addSubview(stretch);
    // Runs the layout still pending from the set-up, so that the count below grows through
    // setFrame alone.
    RunLoop::main().runUntilIdle();
    int before = parent->layouts;
    parent->setFrame({0, 0, 150, 120});
    // The parent gains 50 in width and 20 in height. The flexible width takes the 50, 80 to 130,
    // and the flexible top margin takes the 20, 10 to 30. This holds at once, before the run loop
    // turns.
    EXPECT_EQ(stretch->frame(), (CGRect{10, 30, 130, 80}));
    RunLoop::main().runUntilIdle();
    // Layout is put off to the next turn and happens once.
    EXPECT_EQ(parent->layouts, before + 1);
}

TEST_F(ViewTest, AnimationSetsValuesAtOnceAndCompletesOnTheClock) {
    auto view = std::make_shared<UIView>(CGRect{0, 0, 10, 10});
    std::optional<bool> finished;
    UIView::animate(0.3, [&] {
        view->setAlpha(0);
        view->setCenter({100, 100});
    }, [&](bool done) { finished = done; });
    // The view's own values jump to their targets; the gradual change shows in the layer's
    // presentation alone.
    EXPECT_EQ(view->alpha(), 0);
    EXPECT_EQ(view->center(), (CGPoint{100, 100}));
    // Still drawn near the start.
    EXPECT_GT(view->layer()->presentation(RunLoop::main().now()).opacity, 0.9);
    RunLoop::main().advance(0.2);
    EXPECT_FALSE(finished.has_value());
    // 0.2 + 0.11 is 0.31, just past the 0.3 duration, so the check doesn't hang on rounding at the
    // exact end.
    RunLoop::main().advance(0.11);
    ASSERT_TRUE(finished.has_value());
    EXPECT_TRUE(*finished);

    bool zeroDone = false;
    UIView::animate(0, [&] { view->setAlpha(1); }, [&](bool) { zeroDone = true; });
    EXPECT_FALSE(zeroDone);  // never inside the call
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(zeroDone);
}

TEST_F(ViewTest, SnapshotAlphaComposesAndRoundedCornersClip) {
    auto root = std::make_shared<UIView>(CGRect{0, 0, 40, 40});
    root->setBackgroundColor(UIColor::white());
    auto card = std::make_shared<UIView>(CGRect{0, 0, 40, 40});
    card->setBackgroundColor(UIColor::make(0, 0, 1, 1));
    card->layer()->setCornerRadius(12);
    // The inner view reaches into the corners, so it has to be clipped to the card's rounded shape
    // as well.
    card->setClipsToBounds(true);
    card->setAlpha(0.5);
    auto inner = std::make_shared<UIView>(CGRect{0, 0, 40, 20});
    inner->setBackgroundColor(UIColor::make(1, 0, 0, 1));
    card->addSubview(inner);
    root->addSubview(card);
    auto image = CARenderer::image(*root->layer(), 1);
    expectNear(probe(image, 0, 0), {255, 255, 255, 255});    // clipped corner: white shows
    // The card fades as one picture: 0.5 x 255 red plus half of white gives (255, 128, 128).
    // Fading each view separately would let the blue through and give about (191, 64, 128).
    expectNear(probe(image, 20, 5), {255, 128, 128, 255});   // half red over white
    expectNear(probe(image, 20, 35), {128, 128, 255, 255});  // half blue over white
}

TEST_F(ViewTest, RotatedImageViewLandsWhereItShould) {
    auto root = std::make_shared<UIView>(CGRect{0, 0, 40, 40});
    auto picture = std::make_shared<UIImageView>(halves());
    // The view takes the picture's 20 x 10 size, so it covers x 10 to 30 and y 15 to 25 before the
    // turn, and x 15 to 25 and y 10 to 30 after it.
    picture->setCenter({20, 20});
    // A quarter turn clockwise: the red left half ends up on top.
    picture->setTransform(CGAffineTransform::rotation(M_PI / 2));
    root->addSubview(picture);
    auto image = CARenderer::image(*root->layer(), 1);
    expectNear(probe(image, 20, 14), {255, 0, 0, 255});
    expectNear(probe(image, 20, 26), {0, 255, 0, 255});
    // This point is inside the unturned rectangle but outside the turned one, and the root has no
    // background, so it stays clear.
    expectNear(probe(image, 10, 20), {0, 0, 0, 0});
}

TEST_F(ViewTest, ImageViewContentModesPlaceThePicture) {
    struct Case { UIViewContentMode mode; CGRect expected; };
    for (const Case& c : {Case{UIViewContentMode::scaleToFill, {0, 0, 100, 100}},
                          Case{UIViewContentMode::scaleAspectFit, {0, 25, 100, 50}},
                          Case{UIViewContentMode::scaleAspectFill, {-50, 0, 200, 100}},
                          Case{UIViewContentMode::center, {40, 45, 20, 10}},
                          Case{UIViewContentMode::bottomRight, {80, 90, 20, 10}}}) {
        // The 20 x 10 picture could grow 5 times across or 10 times down. Fit takes the smaller,
        // 100 x 50 with (100 - 50) / 2 = 25 above; fill takes the larger, 200 x 100 starting at
        // (100 - 200) / 2 = -50. The last two modes keep the size.
        EXPECT_EQ(UIImageView::placement({0, 0, 100, 100}, {20, 10}, c.mode), c.expected);
    }
}

TEST_F(ViewTest, LabelDrawsItsTextInTheTextColour) {
    auto root = std::make_shared<UIView>(CGRect{0, 0, 80, 30});
    auto label = std::make_shared<UILabel>(CGRect{0, 0, 80, 30});
    label->setText("MMMM");
    label->setFont(UIFont::boldSystemFont(24));
    label->setTextColor(UIColor::make(1, 0, 0, 1));
    label->setTextAlignment(NSTextAlignment::center);
    root->addSubview(label);
    auto image = CARenderer::image(*root->layer(), 1);
    int red = 0, other = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 80; ++x) {
            RGBA p = probe(image, x, y);
            // Skips the faint pixels at glyph edges and the clear background; what is nearly
            // opaque must be the text colour.
            if (p[3] > 200) (p[0] > 200 && p[1] < 50 ? red : other)++;
        }
    EXPECT_GT(red, 50);
    EXPECT_EQ(other, 0);
    EXPECT_GT(label->sizeThatFits({0, 0}).width, 40);
}

// Words wrap whole; a word wider than the line (an address, a path) breaks between characters,
// never inside a multi-byte character, and nothing is lost.
TEST_F(ViewTest, LabelWrapsWordsAndBreaksOnlyThoseWiderThanTheLine) {
    UILabel label(CGRect{0, 0, 120, 200});
    // Zero lifts the limit on the number of lines.
    label.numberOfLines = 0;
    // The two escaped bytes are a single UTF-8 character, placed in the word that has to be
    // broken.
    const std::string path = "file:///home/tmp/photo/album/img\xC3\xA9.jpg";
    label.setText("Share this: " + path + " now");
    const auto font = UIFont::systemFont(17);
    const auto lines = label.lines(120, *font);
    ASSERT_GT(lines.size(), 3u);
    // The path doesn't fit behind these words, so it starts a new line, and the space at the break
    // is dropped.
    EXPECT_EQ(lines.front(), "Share this:");
    // The length check comes first because size() - 3 is unsigned and would wrap on a shorter
    // line.
    EXPECT_EQ(lines.back().size() >= 3 ? lines.back().substr(lines.back().size() - 3) : "", "now");
    std::string joined;
    for (const auto& line : lines) {
        EXPECT_LE(font->sizeOfText(line).width, 120) << line;
        joined += line;
        // 0xC3 is the first byte of the two-byte character, so a line ending in it would have cut
        // the character in half.
        EXPECT_NE(static_cast<unsigned char>(line.back()), 0xC3) << "a character was split";
    }
    // The lines are joined without separators, so the path is found whole if its breaks neither
    // dropped nor added a byte.
    EXPECT_NE(joined.find(path), std::string::npos);
    EXPECT_LE(label.sizeThatFits({120, 0}).width, 120);
}

TEST_F(ViewTest, SubviewsMayBeAddedInAConstructor) {
    struct Composite : UIView {
        std::shared_ptr<UIView> inner = std::make_shared<UIView>(CGRect{1, 2, 3, 4});
        // The body runs before any shared pointer owns the object, so addSubview can't rely on one
        // for the parent; superview() must still find the parent afterwards.
        explicit Composite(const CGRect& frame) : UIView(frame) { addSubview(inner); }
    };
    auto view = std::make_shared<Composite>(CGRect{0, 0, 10, 10});
    EXPECT_EQ(view->inner->superview(), view);
    EXPECT_EQ(view->layer()->sublayers().size(), 1u);
    view.reset();  // the child outlives its parent without a dangling back pointer
}

TEST_F(ViewTest, ImageViewCyclesItsAnimationPicturesOnTheClock) {
    auto view = std::make_shared<UIImageView>(CGRect{0, 0, 20, 10});
    auto first = halves();
    view->animationImages = {first, halves()};
    // Two pictures in one second get half a second each. At 0.6 the cycle is still running; at 1.1
    // its single repeat is over.
    view->animationDuration = 1;
    view->animationRepeatCount = 1;
    view->startAnimating();
    EXPECT_TRUE(view->isAnimating());
    RunLoop::main().advance(0.6);
    EXPECT_TRUE(view->isAnimating());
    RunLoop::main().advance(0.5);
    EXPECT_FALSE(view->isAnimating());  // one cycle, then it stops
}
