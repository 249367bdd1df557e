// Moving, pinching and turning the person or the background.

#include "tests/ChangeBackground/BackgroundScreenFixture.h"

#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UIPanGestureRecognizer.h"
#include "Platform/UIKit/UITwoFingerGestureRecognizer.h"
#include "Src/BackgroundErase/ChangeBackground/OverlayView.h"

namespace {

// Recognisers whose state the test sets, as touches would.
template <typename Base>
struct Driven : Base {
    // Makes the state settable from outside, so a test can step through a gesture without
    // synthesising touches.
    void drive(UIGestureRecognizerState state) { this->setState(state); }
};

// Opens the screen with a person and attaches two recognisers of its own. The tests set their
// state and then call the screen's handlers themselves.
class MovingTest : public BackgroundScreenFixture {
protected:
    void SetUp() override {
        BackgroundScreenFixture::SetUp();
        open(portrait());
        pinch = std::make_shared<Driven<UIPinchGestureRecognizer>>();
        pan = std::make_shared<Driven<UIPanGestureRecognizer>>();
        screen->containerView.lock()->addGestureRecognizer(pinch);
        screen->containerView.lock()->addGestureRecognizer(pan);
        // The pinch has already begun when a test starts, so pinchBy only has to send changes. The
        // pan is left for each test to begin.
        pinch->drive(UIGestureRecognizerState::began);
        screen->handlePinch(*pinch);
    }
    // One pinch update with the recogniser's factor; true when the screen took it.
    bool pinchBy(CGFloat factor) {
        pinch->setScale(factor);
        pinch->drive(UIGestureRecognizerState::changed);
        screen->handlePinch(*pinch);
        // The screen puts the factor back to 1 once it has applied it, while a refused factor
        // stays as it was. Passing 1 would therefore return true either way.
        return pinch->scale() == 1;
    }
    // The translation counts from where the pan began, not from the last call: {10, 0} followed by
    // {20, 5} means 20 and 5 in all.
    void panTo(CGPoint translation) {
        pan->setTranslation(translation, screen->containerView.lock().get());
        pan->drive(UIGestureRecognizerState::changed);
        screen->handlePan(*pan);
    }
    std::shared_ptr<Driven<UIPinchGestureRecognizer>> pinch;
    std::shared_ptr<Driven<UIPanGestureRecognizer>> pan;
};

// Accepted factors multiply up. From 1, a factor of 4 reaches the limit and is refused, and 3.9 is
// taken. Then 1.1 would give 4.29 and is refused, and 0.9 brings the scale to 3.51.
TEST_F(MovingTest, PinchScaleStaysStrictlyBetweenAFifthAndFour) {
    EXPECT_FALSE(pinchBy(4)) << "4 is excluded";
    EXPECT_EQ(screen->overlayViewCurrentScale, 1);
    EXPECT_TRUE(pinchBy(3.9));
    EXPECT_DOUBLE_EQ(screen->overlayViewCurrentScale, 3.9);
    EXPECT_FALSE(pinchBy(1.1)) << "4.29 is refused and the factor kept";
    EXPECT_DOUBLE_EQ(pinch->scale(), 1.1);
    EXPECT_TRUE(pinchBy(0.9));
    EXPECT_DOUBLE_EQ(screen->overlayViewCurrentScale, 3.9 * 0.9);
    EXPECT_NEAR(screen->overlayView->transform().a, 3.9 * 0.9, 1e-9);

    // Put back to 1 by hand, so that the factors below are the resulting scales themselves: 0.2 is
    // refused and 0.21 taken.
    screen->overlayViewCurrentScale = 1;
    EXPECT_FALSE(pinchBy(0.2)) << "0.2 is excluded";
    EXPECT_TRUE(pinchBy(0.21));
}

TEST_F(MovingTest, APinchStartingDuringAPanDoesNotMakeThePersonJump) {
    const CGPoint start = screen->overlayView->center();
    pan->drive(UIGestureRecognizerState::began);
    screen->handlePan(*pan);
    panTo({10, 0});
    // SetUp left the pinch in its began state, so it is ended and reset before it can begin again
    // while the pan goes on.
    pinch->drive(UIGestureRecognizerState::ended);
    pinch->drive(UIGestureRecognizerState::possible);
    pinch->drive(UIGestureRecognizerState::began);
    screen->handlePinch(*pinch);
    panTo({20, 5});
    // The pan still counts from its own start. If the second pinch took a new starting centre
    // after the first 10 points, x would end at 30 instead of 20.
    EXPECT_DOUBLE_EQ(screen->overlayView->center().x, start.x + 20);
    EXPECT_DOUBLE_EQ(screen->overlayView->center().y, start.y + 5);
}

TEST_F(MovingTest, TheSwitchMovesTheBackgroundExceptOverTheNoneBackground) {
    auto button = screen->movableImageButton.lock();
    screen->toggleMovableImagePressed(*button);
    EXPECT_TRUE(screen->isBackgroundSelected);
    EXPECT_TRUE(isBundlePicture(button->image(UIControlStateNormal), "activeMovableImage"));
    const CGPoint background = screen->canvasView->center();
    const CGPoint person = screen->overlayView->center();
    // The pan begins only after the switch, so the whole movement belongs to the background.
    pan->drive(UIGestureRecognizerState::began);
    screen->handlePan(*pan);
    panTo({-7, 9});
    EXPECT_DOUBLE_EQ(screen->canvasView->center().x, background.x - 7);
    EXPECT_DOUBLE_EQ(screen->overlayView->center().x, person.x);

    auto picker = screen->backgroundCollectionView.lock();
    screen->didSelectItemAt(*picker, IndexPath{1, 0});
    EXPECT_FALSE(screen->isBackgroundSelected) << "None gives the gestures back to the person";
    EXPECT_TRUE(isBundlePicture(button->image(UIControlStateNormal), "DeactiveMovableImage"));
    // With None chosen, pressing the switch again has to leave the gestures with the person.
    screen->toggleMovableImagePressed(*button);
    EXPECT_FALSE(screen->isBackgroundSelected);
}

}  // namespace
