// The portrait composition at chosen points of the 1000 × 1000 square, and the person's
// move and pinch limits.
#include "Platform/Foundation/Bundle.h"
#include "Platform/UIKit/UIImageView.h"
#include "Src/Extensions/UIViewExtensions.h"
#include "Src/Inference/HumanSeperated.h"
#include "Src/Portrait/PortraitAssetModel.h"
#include "Src/Portrait/PortraitColorModel.h"
#include "Src/Portrait/PortraitEditingView.h"
#include "tests/Portrait/PortraitTestSupport.h"

#include <gtest/gtest.h>

namespace {

const std::array<int, 4> kWhite{255, 255, 255, 255};
const std::array<int, 4> kPerson{20, 40, 200, 255};

// The person: a band across the bottom and a block in the top-left corner, transparent elsewhere.
UIImageRef personPicture() {
    // The transparent area matters as much as the painted one: at those points the tests see what
    // lies behind the person.
    return paintedPicture(1000, 1000, [](int x, int y) -> std::array<std::uint8_t, 4> {
        if (y >= 800 || (x < 120 && y < 120)) return {20, 40, 200, 255};
        return {0, 0, 0, 0};
    });
}

class PortraitEditingViewTest : public ::testing::Test {
protected:
    // The pictures go into the shared HumanSeperated object before the view is made and laid out,
    // because the layout composes from them. They stay there after the test, and the next SetUp
    // replaces them.
    void SetUp() override {
        HumanSeperated::shared().humanSeperatedImage = personPicture();
        HumanSeperated::shared().maskImage = paintedPicture(1000, 1000, [](int, int) -> std::array<std::uint8_t, 4> {
            return {255, 255, 255, 255};
        });
        view = std::make_shared<PortraitEditingView>(CGRect{{0, 0}, {1000, 1000}});
        view->setNeedsLayout();
        view->layoutIfNeeded();
    }

    // Takes a new snapshot on each call, so it shows the view as it is after the latest change.
    std::array<int, 4> shown(int x, int y) { return pixelAt(*snapshotImage(*view), x, y); }
    // Dereferences the gradient picture, so a gradient must have been set first.
    std::array<int, 4> gradient(int x, int y) { return pixelAt(*view->gradientViewImage, x, y); }

    std::shared_ptr<PortraitEditingView> view;
};

TEST_F(PortraitEditingViewTest, BuiltInDiscWithoutGradientShowsTheWholePersonOverWhite) {
    ASSERT_TRUE(view->isInitialized);
    EXPECT_FALSE(view->portraitBackImageView->image());
    EXPECT_FALSE(view->portraitFrontImageView->image());
    EXPECT_TRUE(isNear(shown(60, 900), kPerson));
    // The person is transparent at (500, 500), so the white comes from behind.
    EXPECT_TRUE(isNear(shown(500, 500), kWhite));
}

// Points: outside the disc low (60, 900) and high (60, 60, the person's block), inside the disc
// with the person (512, 820) and without it (512, 300).
TEST_F(PortraitEditingViewTest, NormalInvertedAndNoFrameStatesAtChosenPoints) {
    view->setGradient(PortraitColorModel(7));
    EXPECT_TRUE(isNear(shown(60, 900), kWhite)) << "the lower half outside the shape is covered";
    EXPECT_TRUE(isNear(shown(60, 60), kPerson)) << "the upper half outside the shape shows the person";
    EXPECT_TRUE(isNear(shown(512, 820), kPerson));
    EXPECT_TRUE(isNear(shown(512, 300), gradient(512, 300))) << "the gradient fills the shape";

    // Inverting swaps the roles: the gradient now fills the area outside the disc, and the inside
    // shows the frame picture.
    view->setInversed(true);
    EXPECT_TRUE(isNear(shown(60, 900), gradient(60, 900)));
    EXPECT_TRUE(isNear(shown(940, 60), gradient(940, 60)));
    EXPECT_TRUE(isNear(shown(512, 820), kPerson));
    EXPECT_TRUE(isNear(shown(512, 300), pixelAt(*view->portraitResizeImage, 512, 300))) << "the frame's own colours";

    // No URLs and index 0 stand for the choice without a frame.
    view->setAsset(PortraitAssetModel(std::nullopt, std::nullopt, 0));
    EXPECT_TRUE(view->backgroundView->isHidden());
    EXPECT_TRUE(isNear(shown(60, 900), kPerson));
    // Index 3 is alpha. With the background hidden, a point where the person is transparent stays
    // fully transparent.
    EXPECT_EQ(shown(512, 300)[3], 0);

    // Leaving the no-frame state returns to the switch's state, here inverted.
    view->setAsset(PortraitAssetModel(Bundle::main().urlForResource("portraitAsset_1", "png"), std::nullopt, 1));
    EXPECT_FALSE(view->backgroundView->isHidden());
    EXPECT_TRUE(isNear(shown(60, 900), gradient(60, 900)));
}

TEST_F(PortraitEditingViewTest, UnreadableFrameKeepsThePreviousLayers) {
    // Composes the layers first, so there is a front picture that the unreadable frame could
    // wrongly clear.
    view->setGradient(PortraitColorModel(3));
    auto front = view->portraitFrontImageView->image();
    view->setAsset(PortraitAssetModel(URL::fileURL("/nonexistent/portraitAsset_9.png"), std::nullopt, 4));
    EXPECT_EQ(view->portraitFrontImageView->image(), front);
}

TEST_F(PortraitEditingViewTest, PanAcceptsCentresInsideTheSquareOnly) {
    auto recognizer = std::make_shared<SteppedGesture<UIPanGestureRecognizer>>();
    auto& pan = *recognizer;
    pan.step(UIGestureRecognizerState::began);
    // The view has to see the began state before the changes, since later translations count from
    // the centre at that moment.
    view->handlePan(pan);
    const CGPoint start = view->humanSeperatedImageView->center();
    struct Case {
        CGPoint translation;
        bool accepted;
    };
    // From a start at (500, 500), 499.9 gives x = 999.9 and passes, 500 gives 1000 and is refused,
    // -500.1 gives -0.1 and is refused, and -500 gives y = 0 and passes. So 0 is inside the range
    // and 1000 is not.
    for (const Case& c : {Case{{499.9, 0}, true}, Case{{500, 0}, false}, Case{{-500.1, 0}, false},
                          Case{{0, -500}, true}, Case{{0, 500}, false}}) {
        // A refused step leaves the centre of the last accepted one, not the start: after 499.9 is
        // accepted, the next two cases stay at x = 999.9.
        const CGPoint before = view->humanSeperatedImageView->center();
        pan.setTranslation(c.translation, view.get());
        pan.step(UIGestureRecognizerState::changed);
        view->handlePan(pan);
        const CGPoint expected = c.accepted ? CGPoint{start.x + c.translation.x, start.y + c.translation.y} : before;
        EXPECT_NEAR(view->humanSeperatedImageView->center().x, expected.x, 1e-9) << c.translation.x;
        EXPECT_NEAR(view->humanSeperatedImageView->center().y, expected.y, 1e-9) << c.translation.y;
    }
}

TEST_F(PortraitEditingViewTest, PinchStepsThatWouldLeaveTheRangeAreDropped) {
    auto recognizer = std::make_shared<SteppedGesture<UIPinchGestureRecognizer>>();
    auto& pinch = *recognizer;
    pinch.step(UIGestureRecognizerState::began);
    // Sets the number only and leaves the transform alone, which is why the transform at the end
    // shows just the accepted step.
    view->currentScale = 1.9;
    struct Case {
        CGFloat step;
        CGFloat scaleAfter;
    };
    // 1.9 * 1.1 = 2.09 is dropped, 1.9 * 1.05 = 1.995 is kept, and 1.995 * 0.1 = 0.1995 is
    // dropped. A dropped step is ignored, not clamped to the limit.
    for (const Case& c : {Case{1.1, 1.9}, Case{1.05, 1.995}, Case{0.1, 1.995}}) {
        pinch.setScale(c.step);
        view->handlePinch(pinch);
        EXPECT_NEAR(view->currentScale, c.scaleAfter, 1e-9) << c.step;
        // The recognizer goes back to 1 after dropped steps too; otherwise the next step would be
        // multiplied on top of the refused one.
        EXPECT_EQ(pinch.scale(), 1);
    }
    EXPECT_NEAR(view->humanSeperatedImageView->transform().a, 1.05, 1e-9);
}

}  // namespace
