/*
 * Checks when timers fire and when they stop, by advancing the main loop's manual clock instead of
 * waiting. The first test compares absolute times, so it needs a clock that starts at 0.
 */
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/Timer.h"

#include <gtest/gtest.h>

#include <vector>

TEST(Timer, RepeatsOnTheClockUntilInvalidated) {
    std::vector<double> fired;
    auto timer = Timer::scheduledTimer(0.25, true, [&](const std::shared_ptr<Timer>& t) {
        fired.push_back(RunLoop::main().now());
        // Four firings fall within the first second; the fifth and sixth come at 1.25 and 1.5, and
        // nothing follows in the rest of the 10 seconds.
        if (fired.size() == 6) t->invalidate();
    });
    RunLoop::main().advance(1.0);
    EXPECT_EQ(fired, (std::vector<double>{0.25, 0.5, 0.75, 1.0}));
    EXPECT_TRUE(timer->isValid());
    RunLoop::main().advance(10.0);
    EXPECT_EQ(fired.size(), 6u);
    EXPECT_FALSE(timer->isValid());
}

TEST(Timer, OneShotFiresOnceAndUnscheduledNeverFires) {
    int oneShot = 0;
    int unscheduled = 0;
    auto once = Timer::scheduledTimer(0.5, false, [&](const std::shared_ptr<Timer>&) { ++oneShot; });
    auto idle = Timer::make(0.1, true, [&](const std::shared_ptr<Timer>&) { ++unscheduled; });
    RunLoop::main().advance(2.0);
    EXPECT_EQ(oneShot, 1);
    EXPECT_FALSE(once->isValid());
    EXPECT_EQ(unscheduled, 0);

    idle->add(RunLoopMode::common);
    // Firings fall 0.1, 0.2 and 0.3 after the add; the spare 0.05 keeps rounding from changing the
    // count.
    RunLoop::main().advance(0.35);
    EXPECT_EQ(unscheduled, 3);
    idle->invalidate();
    RunLoop::main().advance(1.0);
    EXPECT_EQ(unscheduled, 3);
}

TEST(Timer, InvalidatedBeforeItsTimeNeverFires) {
    int fired = 0;
    auto timer = Timer::scheduledTimer(1.0, false, [&](const std::shared_ptr<Timer>&) { ++fired; });
    RunLoop::main().advance(0.5);
    timer->invalidate();
    RunLoop::main().advance(1.0);
    EXPECT_EQ(fired, 0);
}
