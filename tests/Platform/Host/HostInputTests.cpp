/*
 * Turns mouse presses, drags and wheel steps into touches through HostTouchInput, sends them to
 * the shared application, and checks what the pinch, the rotation and the scene's tap counter make
 * of them. Further tests render the same kind of scene to pixels and run the headless loop until a
 * signal ends it. The clock, application and screen are shared by the whole process, so a test
 * resets the ones it uses before building on them. Time moves by hand except in the headless test,
 * which needs the real clock.
 */
#include "HostTestScene.h"

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/CoreGraphics/CGImageCodec.h"
#include "Platform/Host/HeadlessHost.h"
#include "Platform/Host/HostRenderer.h"
#include "Platform/Host/HostTouchInput.h"
#include "Platform/UIKit/UIAlertController.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIGestureRecognizer.h"
#include "Platform/UIKit/UIPinchGestureRecognizer.h"
#include "Platform/UIKit/UIRotationGestureRecognizer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

namespace {

// Answers yes for whichever recogniser asks. By UIKit's rule one recogniser that begins keeps the
// others from recognising, so without this the pinch and the rotation could not both be in
// progress.
class Simultaneous : public UIGestureRecognizerDelegate {
public:
    bool gestureRecognizer(UIGestureRecognizer&, UIGestureRecognizer&) override { return true; }
};

class HostInput : public ::testing::Test {
protected:
    void SetUp() override {
        RunLoop::main().useManualClock(true);
        UIApplication::resetShared();
        UIScreen::main()->reset();
        scene = std::make_unique<HostTestScene>();
        pinch->delegate = delegate;
        rotation->delegate = delegate;
        scene->root->view()->addGestureRecognizer(pinch);
        scene->root->view()->addGestureRecognizer(rotation);
    }
    // Runs work still queued while the scene and recognisers exist; the fixture's members are
    // destroyed only after this.
    void TearDown() override { RunLoop::main().runUntilIdle(); }

    std::unique_ptr<HostTestScene> scene;
    std::shared_ptr<Simultaneous> delegate = std::make_shared<Simultaneous>();
    std::shared_ptr<UIPinchGestureRecognizer> pinch = std::make_shared<UIPinchGestureRecognizer>();
    std::shared_ptr<UIRotationGestureRecognizer> rotation = std::make_shared<UIRotationGestureRecognizer>();
    // The closure looks the window up when called. The scene is still null while the members are
    // being initialised and exists only once SetUp has run.
    HostTouchInput input{[this] { return std::static_pointer_cast<UIView>(scene->window); },
                         [](const UIEvent& event) { UIApplication::shared()->sendEvent(event); }};
};

TEST_F(HostInput, AClickIsAOneFingerTap) {
    input.press(HostTestScene::kSquareCentre, HostTouchInput::Fingers::one);
    EXPECT_EQ(input.fingerCount(), 1u);
    input.release(HostTestScene::kSquareCentre);
    EXPECT_FALSE(input.isTouching());
    // Anything the release left queued runs before the taps are counted.
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(scene->taps, 1);
}

TEST_F(HostInput, AModifierDragMovesTwoMirroredFingersThatPinchAndRotateTogether) {
    const CGPoint start{195, 300};
    input.press(start, HostTouchInput::Fingers::mirrored);
    EXPECT_EQ(input.fingerCount(), 2u);
    // Dragging away from the anchor spreads the fingers; dragging down turns them.
    for (int step = 1; step <= 10; ++step) {
        // One 60 Hz frame passes before each drag, so the moves are spread over time instead of
        // all landing at one instant.
        RunLoop::main().advance(1.0 / 60);
        input.drag(CGPoint{start.x + 6.0 * step, start.y + 6.0 * step});
    }
    // The states are read while the fingers are still down, since lifting them ends the gestures.
    // The amounts are only lower bounds, so the exact path of the fingers does not matter.
    EXPECT_EQ(pinch->state(), UIGestureRecognizerState::changed);
    EXPECT_EQ(rotation->state(), UIGestureRecognizerState::changed);
    EXPECT_GT(pinch->scale(), 1.2);
    EXPECT_GT(rotation->rotation(), 0.2);
    input.release(CGPoint{start.x + 60, start.y + 60});
    // Two fingers going down and up must not be counted as a tap as well.
    EXPECT_EQ(scene->taps, 0);
}

TEST_F(HostInput, ADragWithTwoFingersTogetherMovesTheirMidpointWithoutPinching) {
    const CGPoint start{195, 300};
    input.press(start, HostTouchInput::Fingers::together);
    ASSERT_EQ(input.fingerCount(), 2u);
    for (int step = 1; step <= 10; ++step) {
        RunLoop::main().advance(1.0 / 60);
        input.drag(CGPoint{start.x - 4.0 * step, start.y + 3.0 * step});
    }
    // The span never changes; the midpoint's travel alone begins the pinch, at scale 1.
    EXPECT_EQ(pinch->state(), UIGestureRecognizerState::changed);
    EXPECT_DOUBLE_EQ(pinch->scale(), 1);
    // Ten steps of -4 across and 3 down take the midpoint from (195, 300) to (155, 330). The
    // location is asked for in the window's coordinates, the same ones the drags use.
    const CGPoint mid = pinch->location(scene->window.get());
    EXPECT_NEAR(mid.x, start.x - 40, 1e-9);
    EXPECT_NEAR(mid.y, start.y + 30, 1e-9);
    input.release(CGPoint{start.x - 40, start.y + 30});
    EXPECT_EQ(scene->taps, 0);
}

TEST_F(HostInput, WheelStepsPinchOrRotateAndEndAfterAPause) {
    struct Case {
        HostTouchInput::WheelGesture gesture;
        // A double because it is also the exponent and factor of the upper bounds below.
        double steps;
    };
    for (const Case& c : {Case{HostTouchInput::WheelGesture::pinch, 4}, Case{HostTouchInput::WheelGesture::rotation, 4}}) {
        for (int i = 0; i < c.steps; ++i) {
            RunLoop::main().advance(1.0 / 60);
            input.wheel(CGPoint{195, 300}, c.gesture, 1);
        }
        EXPECT_EQ(input.fingerCount(), 2u);
        if (c.gesture == HostTouchInput::WheelGesture::pinch) {
            EXPECT_GT(pinch->scale(), 1.1);
            // Scale steps multiply and angle steps add, so four steps give at most the step to the
            // fourth power, or four times the step. The 1e-9 absorbs rounding.
            EXPECT_LE(pinch->scale(), std::pow(HostTouchInput::kWheelScaleStep, c.steps) + 1e-9);
        } else {
            EXPECT_GT(rotation->rotation(), HostTouchInput::kWheelAngleStep);
            EXPECT_LE(rotation->rotation(), HostTouchInput::kWheelAngleStep * c.steps + 1e-9);
        }
        // A wheel has no release, so the pause alone has to lift the fingers. Draining the loop
        // afterwards finishes the pinch before the rotation case starts on the same input.
        RunLoop::main().advance(HostTouchInput::kWheelPause);
        EXPECT_FALSE(input.isTouching()) << "the fingers lift after the wheel pauses";
        RunLoop::main().runUntilIdle();
    }
}

TEST(HostRendering, DrawsTheKeyWindowOnlyWhenSomethingChanged) {
    RunLoop::main().useManualClock(true);
    UIScreen::main()->reset();
    HostTestScene scene;
    HostRenderer renderer(390, 844, 1.0);
    ASSERT_TRUE(renderer.render(scene.window));
    // At scale 1 a point is a pixel, so coordinates index the buffer directly: four bytes to a
    // pixel, and rows bytesPerRow apart.
    auto pixel = [&](int x, int y) {
        const std::uint8_t* p = renderer.pixels() + y * renderer.bytesPerRow() + x * 4;
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(pixel(195, 422), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(pixel(10, 10), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_FALSE(renderer.render(scene.window)) << "nothing changed";
    scene.square->setBackgroundColor(UIColor::green());
    EXPECT_TRUE(renderer.render(scene.window));
    EXPECT_EQ(pixel(195, 422), (std::vector<int>{0, 255, 0, 255}));
    // Three calls to render but two frames: the call that found nothing changed is not counted.
    EXPECT_EQ(renderer.framesDrawn(), 2u);
    RunLoop::main().runUntilIdle();
}

TEST(HostRendering, AnAlertIsDrawnByItsViewsOverTheDimmedScreen) {
    RunLoop::main().useManualClock(true);
    UIScreen::main()->reset();
    HostTestScene scene;
    auto alert = UIAlertController::make("Not enough storage", "You can manage your storage in settings.",
                                         UIAlertControllerStyle::alert);
    alert->addAction(UIAlertAction::make("Cancel", UIAlertActionStyle::cancel));
    alert->addAction(UIAlertAction::make("Settings", UIAlertActionStyle::defaultStyle));
    // Presented without animation, so the first render already shows the final dimming and card.
    scene.root->present(alert, false);
    HostRenderer renderer(390, 844, 1.0);
    ASSERT_TRUE(renderer.render(scene.window));
    auto red = [&](int x, int y) { return int(renderer.pixels()[y * renderer.bytesPerRow() + x * 4]); };
    EXPECT_NEAR(red(10, 10), 153, 2) << "white under the 40 % black backdrop";
    EXPECT_GT(red(195, 380), 230) << "the light card in the middle";
    auto png = CGImageCodec::encodePNG(*renderer.image());
    ASSERT_TRUE(png);
    // The picture stays in the working directory for viewing; no check reads it back.
    std::ofstream("HostTests-alert.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    RunLoop::main().runUntilIdle();
}

TEST(HeadlessHost, RunsUntilTerminatedAndTellsTheApplication) {
    // The loop has to wait out the 0.05 seconds by itself, as nothing here advances a manual
    // clock.
    RunLoop::main().useManualClock(false);
    UIApplication::resetShared();
    auto application = UIApplication::shared();
    application->launch(nullptr);
    // Scheduled before run, which does not return until terminated. SIGTERM by default kills the
    // process, so the test can only go on if the host handles the signal by the time it is raised.
    RunLoop::main().schedule(0.05, [] { std::raise(SIGTERM); });
    EXPECT_EQ(HeadlessHost().run(*application), 0);
    EXPECT_TRUE(application->connectedScenes().empty()) << "termination disconnects the scenes";
    RunLoop::main().useManualClock(true);
}

}  // namespace
