// Layer animations and display links run on the run loop's manual clock.
#include <gtest/gtest.h>

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/QuartzCore/CADisplayLink.h"
#include "Platform/QuartzCore/CALayer.h"

namespace {
// Time stands still between calls to advance, so values and frame counts can be compared exactly.
class LayerClockTest : public ::testing::Test {
protected:
    void SetUp() override { RunLoop::main().useManualClock(true); }
};
}  // namespace

TEST_F(LayerClockTest, AnimationInterpolatesTheDrawnValueAndCompletesAtItsEnd) {
    auto layer = CALayer::layer();
    layer->setPosition({100, 0});
    auto move = CABasicAnimation::animation("position");
    move->fromValue = CGPoint{0, 0};
    move->duration = 1;
    move->timingFunction = CAMediaTimingFunctionName::linear;
    int calls = 0;
    bool finished = false;
    // Counts the calls as well as keeping the flag, so a completion that ran twice would be
    // noticed.
    move->completion = [&](bool done) { ++calls; finished = done; };
    layer->addAnimation(move, "move");

    double start = CACurrentMediaTime();
    EXPECT_EQ(layer->position().x, 100);  // the model value is final at once
    // No end value is set, so the move runs from 0 to the layer's own position of 100; a quarter
    // of the way gives 25.
    EXPECT_NEAR(layer->presentation(start + 0.25).position.x, 25, 1e-9);
    RunLoop::main().advance(0.5);
    EXPECT_EQ(calls, 0);
    // 0.5 + 0.6 = 1.1 passes the duration of 1, so the completion is due in this step and not in
    // the one before.
    RunLoop::main().advance(0.6);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(finished);
    EXPECT_TRUE(layer->animationKeys().empty());
    EXPECT_EQ(layer->presentation(CACurrentMediaTime()).position.x, 100);
}

TEST_F(LayerClockTest, RemovedAnimationCompletesUnfinished) {
    auto layer = CALayer::layer();
    auto fade = CABasicAnimation::animation("opacity");
    fade->fromValue = 0.0;
    std::optional<bool> result;
    fade->completion = [&](bool done) { result = done; };
    // The animation is removed before the clock moves, so the completion must come from the
    // removal itself, with false.
    layer->addAnimation(fade, "fade");
    layer->removeAllAnimations();
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(*result);
    // Moving past the end must not call the completion again with true.
    RunLoop::main().advance(1);
    EXPECT_FALSE(*result);
}

TEST_F(LayerClockTest, DisplayLinkFiresPerFrameUntilInvalidated) {
    int frames = 0;
    auto link = CADisplayLink::create([&](CADisplayLink& l) {
        if (++frames == 3) l.invalidate();
    });
    // Ten frames a second means one every 0.1: 0.25 covers two. A further second would bring ten
    // more, but the third one invalidates the link from inside its own callback, so the count
    // stops at 3.
    link->preferredFramesPerSecond = 10;
    link->addToRunLoop();
    link.reset();  // the run loop keeps it while it runs
    RunLoop::main().advance(0.25);
    EXPECT_EQ(frames, 2);
    RunLoop::main().advance(1);
    EXPECT_EQ(frames, 3);
}
