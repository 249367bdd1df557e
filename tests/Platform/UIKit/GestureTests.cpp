// Touch delivery and gesture recognisers, driven by synthesised finger sequences.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/UIKit/UILongPressGestureRecognizer.h"
#include "Platform/UIKit/UIPanGestureRecognizer.h"
#include "Platform/UIKit/UIPinchGestureRecognizer.h"
#include "Platform/UIKit/UIRotationGestureRecognizer.h"
#include "Platform/UIKit/UITapGestureRecognizer.h"
#include "Platform/UIKit/UITouch.h"
#include "Platform/UIKit/UIView.h"
#include "tests/Support/TouchSynthesis.h"

namespace {

// Records the touches a view receives.
class TouchLog : public UIView {
public:
    using UIView::UIView;
    // One entry for each callback, however many touches its set holds.
    std::vector<std::string> calls;
    void touchesBegan(const UITouchSet&, const UIEvent*) override { calls.push_back("began"); }
    void touchesMoved(const UITouchSet&, const UIEvent*) override { calls.push_back("moved"); }
    void touchesEnded(const UITouchSet&, const UIEvent*) override { calls.push_back("ended"); }
    void touchesCancelled(const UITouchSet&, const UIEvent*) override { calls.push_back("cancelled"); }
};

class Simultaneous : public UIGestureRecognizerDelegate {
public:
    // Agrees to any pair, so a recogniser with this delegate may run beside another one.
    bool gestureRecognizer(UIGestureRecognizer&, UIGestureRecognizer&) override { return true; }
};

std::string name(UIGestureRecognizerState state) {
    switch (state) {
    case UIGestureRecognizerState::possible: return "possible";
    case UIGestureRecognizerState::began: return "began";
    case UIGestureRecognizerState::changed: return "changed";
    case UIGestureRecognizerState::ended: return "ended";
    case UIGestureRecognizerState::cancelled: return "cancelled";
    case UIGestureRecognizerState::failed: return "failed";
    }
    // Reached only for a value outside the listed states. The switch has no default, so a compiler
    // can warn when a state is added without a name.
    return "?";
}

// The distinct states an action saw, in order (repeated "changed" collapsed).
struct StateLog {
    std::vector<std::string> states;
    // The action keeps a pointer to this StateLog, so the log must not move and must outlive the
    // last call of the action.
    UIGestureRecognizer::Action action() {
        return [this](UIGestureRecognizer& g) {
            std::string s = name(g.state());
            // Compares with the last entry alone, so any state repeated in a row is collapsed: two
            // taps that each report "ended" leave one entry. Counting gestures therefore needs a
            // counter of its own.
            if (states.empty() || states.back() != s) states.push_back(s);
        };
    }
};

class GestureTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunLoop::main().useManualClock(true);
        root = std::make_shared<UIView>(CGRect{0, 0, 300, 300});
        // Covers 50 to 250 of the root in both directions, so a touch at (100, 100) lands inside
        // it with room to move.
        target = std::make_shared<TouchLog>(CGRect{50, 50, 200, 200});
        root->addSubview(target);
    }
    std::shared_ptr<UIView> root;
    std::shared_ptr<TouchLog> target;
};

}  // namespace

TEST_F(GestureTest, TouchesGoToTheHitViewWithoutRecognisers) {
    TouchSynthesis fingers(root);
    fingers.drag({100, 100}, {110, 100}, 2);
    EXPECT_EQ(target->calls, (std::vector<std::string>{"began", "moved", "moved", "ended"}));
    target->calls.clear();
    // With interaction off, hit testing passes the view over, so not even "began" reaches it.
    target->setUserInteractionEnabled(false);
    fingers.tap({100, 100});
    EXPECT_TRUE(target->calls.empty());
}

TEST_F(GestureTest, PanReportsBeganChangedEndedWithTranslationAndCancelsViewTouches) {
    StateLog log;
    auto pan = std::make_shared<UIPanGestureRecognizer>(log.action());
    CGPoint lastTranslation;
    pan->addTarget([&](UIGestureRecognizer& g) { lastTranslation = static_cast<UIPanGestureRecognizer&>(g).translation(target.get()); });
    target->addGestureRecognizer(pan);
    TouchSynthesis fingers(root);
    fingers.drag({100, 100}, {160, 130}, 6);
    EXPECT_EQ(log.states, (std::vector<std::string>{"began", "changed", "ended"}));
    // The whole way from (100, 100) to (160, 130) is expected, so the distance moved before the
    // pan began is part of the translation.
    EXPECT_NEAR(lastTranslation.x, 60, 1e-9);
    EXPECT_NEAR(lastTranslation.y, 30, 1e-9);
    // The view has the touch until the pan begins and then loses it for good: the later moves and
    // the lift are not delivered. No "moved" comes between, so the first step is already enough to
    // start the pan.
    EXPECT_EQ(target->calls, (std::vector<std::string>{"began", "cancelled"}));
    EXPECT_EQ(pan->state(), UIGestureRecognizerState::possible);  // reset for the next gesture
}

TEST_F(GestureTest, AOneFingerPanIgnoresASecondFingerOnceItRuns) {
    StateLog log;
    auto pan = std::make_shared<UIPanGestureRecognizer>(log.action());
    pan->maximumNumberOfTouches = 1;
    std::vector<CGPoint> locations;
    // Every location the action sees is kept, so a single report that jumped towards the second
    // finger would be caught below.
    pan->addTarget([&](UIGestureRecognizer& g) { locations.push_back(g.location(root.get())); });
    target->addGestureRecognizer(pan);
    TouchSynthesis fingers(root);
    fingers.down({CGPoint{100, 100}});
    // This move has to come before the second finger lands: the limit of one touch holds back a
    // pan that has not begun, as the end of the test shows, but does not stop one already running.
    fingers.move({CGPoint{120, 100}});
    // A second finger lands far away and moves: the pan keeps following the first alone.
    fingers.down({CGPoint{220, 220}});
    // The positions are given in the order the fingers landed. Were both counted, the pan's
    // location would be their middle, (185, 170), instead of (130, 100).
    fingers.move({CGPoint{130, 100}, CGPoint{240, 240}});
    EXPECT_EQ(pan->numberOfTouches(), 1u);
    EXPECT_EQ(locations.back(), (CGPoint{130, 100}));
    fingers.up();
    EXPECT_EQ(log.states, (std::vector<std::string>{"began", "changed", "ended"}));
    for (const CGPoint& p : locations) EXPECT_EQ(p.y, 100);

    // Two fingers from the start are still no one-finger pan.
    log.states.clear();
    fingers.down({CGPoint{100, 100}, CGPoint{200, 200}});
    fingers.move({CGPoint{130, 100}, CGPoint{230, 200}});
    fingers.up();
    EXPECT_TRUE(log.states.empty());
}

TEST_F(GestureTest, PanVelocityAndSetTranslationInARotatedView) {
    // The view turns about its centre, (150, 150), which is where the finger goes down, so the
    // touch still hits it.
    target->setTransform(CGAffineTransform::rotation(M_PI / 2));
    auto pan = std::make_shared<UIPanGestureRecognizer>();
    CGPoint translation, velocity;
    pan->addTarget([&](UIGestureRecognizer& g) {
        auto& p = static_cast<UIPanGestureRecognizer&>(g);
        translation = p.translation(target.get());
        // With no view given, the velocity is not turned with the target: it stays positive along
        // x, while the translation read in the target runs along negative y.
        velocity = p.velocity(nullptr);
        // The reset comes after the reading, so at "began" the variable still gets the first 10
        // points; the later reports replace it with the distance since the reset.
        if (p.state() == UIGestureRecognizerState::began) p.setTranslation({0, 0}, target.get());
    });
    target->addGestureRecognizer(pan);
    TouchSynthesis fingers(root);
    fingers.down({CGPoint{150, 150}});
    for (int i = 1; i <= 4; ++i) fingers.move({CGPoint{150.0 + 10 * i, 150}});
    // A quarter turn: moving right on screen is moving up (negative y) in the view. The
    // reset at began (after the first 10 points) leaves 30 points.
    EXPECT_NEAR(translation.x, 0, 1e-9);
    EXPECT_NEAR(translation.y, -30, 1e-9);
    // Each move covers 10 points in one step, so the speed is 10 divided by the step's duration.
    EXPECT_NEAR(velocity.x, 10 / fingers.stepDuration, 1e-6);
    fingers.up();
}

TEST_F(GestureTest, PinchAndRotationRecogniseTogetherOnlyWhenTheDelegateAllows) {
    for (bool allow : {true, false}) {
        // A new view for each pass keeps the recognisers of the pass before from competing for the
        // touches.
        auto view = std::make_shared<UIView>(CGRect{0, 0, 300, 300});
        StateLog pinchLog, rotationLog;
        auto pinch = std::make_shared<UIPinchGestureRecognizer>(pinchLog.action());
        auto rotation = std::make_shared<UIRotationGestureRecognizer>(rotationLog.action());
        CGFloat scale = 0, angle = 0;
        pinch->addTarget([&](UIGestureRecognizer& g) { scale = static_cast<UIPinchGestureRecognizer&>(g).scale(); });
        rotation->addTarget([&](UIGestureRecognizer& g) { angle = static_cast<UIRotationGestureRecognizer&>(g).rotation(); });
        auto delegate = std::make_shared<Simultaneous>();
        // Set on the pinch alone: the consent of one of the two delegates is enough for both to
        // run.
        if (allow) pinch->delegate = delegate;
        view->addGestureRecognizer(pinch);
        view->addGestureRecognizer(rotation);
        TouchSynthesis fingers(view);
        fingers.pinchAndRotate({150, 150}, 100, 200, 0, M_PI / 4);
        EXPECT_EQ(pinchLog.states, (std::vector<std::string>{"began", "changed", "ended"}));
        if (allow) {
            EXPECT_EQ(rotationLog.states, (std::vector<std::string>{"began", "changed", "ended"}));
            EXPECT_NEAR(angle, M_PI / 4, 1e-9);
        } else {
            EXPECT_TRUE(rotationLog.states.empty());  // the pinch won; the rotation failed
        }
        // The scale is the last finger distance over the first, 200 / 100 = 2, whether or not the
        // rotation runs beside it.
        EXPECT_NEAR(scale, 2, 1e-9);
    }
}

TEST_F(GestureTest, PinchScaleResetByTheHandlerAccumulatesFromThere) {
    auto pinch = std::make_shared<UIPinchGestureRecognizer>();
    CGFloat product = 1;
    pinch->addTarget([&](UIGestureRecognizer& g) {
        auto& p = static_cast<UIPinchGestureRecognizer&>(g);
        // Each scale is relative to the last reset, so the distances between cancel out: 50 to 70
        // to 150 gives 70/50 * 150/70 = 3. Without the reset each call would report the growth
        // since the start, and the product would come out too large.
        product *= p.scale();
        p.setScale(1);
    });
    root->addGestureRecognizer(pinch);
    TouchSynthesis(root).pinchAndRotate({150, 150}, 50, 150, 0, 0, 5);
    EXPECT_NEAR(product, 3, 1e-9);
}

TEST_F(GestureTest, TapAndLongPressAreDiscreteAndTimed) {
    StateLog tapLog, pressLog;
    auto tap = std::make_shared<UITapGestureRecognizer>(tapLog.action());
    int singles = 0;
    tap->addTarget([&](UIGestureRecognizer&) { ++singles; });
    auto doubleTap = std::make_shared<UITapGestureRecognizer>();
    doubleTap->numberOfTapsRequired = 2;
    int doubles = 0;
    doubleTap->addTarget([&](UIGestureRecognizer&) { ++doubles; });
    auto together = std::make_shared<Simultaneous>();  // delegates are weak: keep it
    // The single tap is recognised at the first lift. Without this consent that would make the
    // double tap fail before its second tap.
    doubleTap->delegate = together;
    auto press = std::make_shared<UILongPressGestureRecognizer>(pressLog.action());
    target->addGestureRecognizer(tap);
    target->addGestureRecognizer(doubleTap);
    target->addGestureRecognizer(press);
    TouchSynthesis fingers(root);

    fingers.tap({100, 100});
    EXPECT_EQ(tapLog.states, (std::vector<std::string>{"ended"}));
    // The tap is recognised as the finger lifts, so the view gets "cancelled" in place of "ended".
    EXPECT_EQ(target->calls, (std::vector<std::string>{"began", "cancelled"}));
    // Completes the double tap and is also a single tap in its own right, which brings singles to
    // 2.
    fingers.tap({100, 100});
    EXPECT_EQ(doubles, 1);

    // Held long enough for the press to begin while the finger is still down; the lift then ends
    // it.
    fingers.longPress({100, 100}, 0.6);
    EXPECT_EQ(pressLog.states, (std::vector<std::string>{"began", "ended"}));
    EXPECT_EQ(singles, 2);  // the long press is no tap

    fingers.drag({100, 100}, {150, 100}, 3);  // moving fails both
    // The size is proof enough here: another press would add "began" after the "ended" already
    // there, and the collapsing would not hide it.
    EXPECT_EQ(pressLog.states.size(), 2u);
    EXPECT_EQ(singles, 2);
}

TEST_F(GestureTest, DisabledRecogniserLetsTouchesThrough) {
    auto pan = std::make_shared<UIPanGestureRecognizer>();
    pan->setEnabled(false);
    target->addGestureRecognizer(pan);
    TouchSynthesis(root).drag({100, 100}, {160, 100}, 3);
    // With an enabled pan the last entry would be "cancelled", as in the pan test above.
    EXPECT_EQ(target->calls.back(), "ended");
}
