/*
 * Checks the order and timing of work on the main run loop, on a clock moved by hand and on the
 * steady clock. Blocks reach the loop through dispatch queues or through its own schedule and
 * perform calls, and the tests drive them with runUntilIdle, advance or run before reading what
 * was recorded. The loop is one shared object, so the steady-clock tests switch back to the manual
 * clock before they end.
 */
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/RunLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Records what ran and at which time on the loop's clock; safe from any thread.
struct Journal {
    std::mutex mutex;
    std::vector<std::pair<std::string, double>> entries;

    void note(const std::string& what) {
        std::lock_guard<std::mutex> lock(mutex);
        // Worker threads call this too, so the exact times expected below hold only if the clock
        // stands still while a worker's block runs.
        entries.emplace_back(what, RunLoop::main().now());
    }
};

}  // namespace

TEST(ManualClock, FiresDelayedBlocksOfEveryQueueInTimeOrder) {
    Journal journal;
    auto serial = DispatchQueue::serial("test.serial");
    DispatchQueue::main()->asyncAfter(0.3, [&] { journal.note("main 0.3"); });
    DispatchQueue::global()->asyncAfter(0.1, [&] { journal.note("global 0.1"); });
    serial->asyncAfter(0.2, [&] { journal.note("serial 0.2"); });
    // Due at 0.2 like the serial block above; the expected order keeps such ties in the order they
    // were scheduled.
    DispatchQueue::main()->asyncAfter(0.2, [&] {
        journal.note("main 0.2");
        // Scheduled from a fired block: counts from the time it fired.
        DispatchQueue::main()->asyncAfter(0.5, [&] { journal.note("main 0.7"); });
    });

    // Runs what is ready without moving the clock, so none of the delayed blocks is due yet.
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(journal.entries.empty());

    RunLoop::main().advance(0.5);
    std::vector<std::pair<std::string, double>> expected{
        {"global 0.1", 0.1}, {"serial 0.2", 0.2}, {"main 0.2", 0.2}, {"main 0.3", 0.3}};
    EXPECT_EQ(journal.entries, expected);
    EXPECT_DOUBLE_EQ(RunLoop::main().now(), 0.5);

    // The nested block is due at 0.2 + 0.5 = 0.7, which the clock reaches only now, at 0.5 + 0.2.
    RunLoop::main().advance(0.2);
    ASSERT_EQ(journal.entries.size(), 5u);
    EXPECT_EQ(journal.entries.back(), std::make_pair(std::string("main 0.7"), 0.7));
}

TEST(ManualClock, RunUntilIdleWaitsForWorkThatPostsBack) {
    std::vector<int> steps;  // touched only on the main thread
    auto serial = DispatchQueue::serial("test.chain");
    DispatchQueue::global(DispatchQoS::userInitiated)->async([&] {
        DispatchQueue::main()->async([&] {
            steps.push_back(1);
            serial->async([&] { DispatchQueue::main()->async([&] { steps.push_back(2); }); });
        });
    });
    // Must not return while the main queue is merely empty for a moment: step 2 is posted by the
    // serial queue after step 1 has run.
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(steps, (std::vector<int>{1, 2}));
}

TEST(ManualClock, CancelledBlocksNeverRunAndEndOfTurnFollowsTheTurn) {
    std::vector<std::string> order;
    auto id = RunLoop::main().schedule(1.0, [&] { order.push_back("cancelled"); });
    RunLoop::main().perform([&] {
        order.push_back("first");
        RunLoop::main().performAtEndOfTurn([&] { order.push_back("end of turn"); });
    });
    RunLoop::main().perform([&] { order.push_back("second"); });
    RunLoop::main().cancel(id);
    // Goes past the cancelled timer's time of 1.0, so its absence comes from the cancel and not
    // from too short a wait.
    RunLoop::main().advance(2.0);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "end of turn"}));
}

TEST(ManualClock, ResettingDropsPendingWork) {
    bool ran = false;
    DispatchQueue::main()->asyncAfter(1, [&] { ran = true; });
    // The manual clock is already on; setting it again still discards the timer due after 1, so
    // advancing by 2 finds nothing to fire.
    RunLoop::main().useManualClock(true);
    RunLoop::main().advance(2);
    EXPECT_FALSE(ran);
}

TEST(SteadyClock, RunServesOtherThreadsUntilStopped) {
    RunLoop::main().useManualClock(false);
    std::vector<std::string> order;
    DispatchQueue::main()->asyncAfter(0, [&] { order.push_back("timer"); });
    DispatchQueue::global()->async([&] {
        DispatchQueue::main()->async([&] {
            order.push_back("from worker");
            RunLoop::main().stop();
        });
    });
    RunLoop::main().run();
    // The worker's stop may come before the timer has run. This picks up what is left, and has to
    // precede the clock switch, which drops pending work.
    RunLoop::main().runUntilIdle();
    RunLoop::main().useManualClock(true);
    // Either block may run first, so the order is made fixed before comparing.
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, (std::vector<std::string>{"from worker", "timer"}));
}

// Timers due together are taken one by one: one that an earlier timer cancels never runs, and
// a timer scheduled with no delay during the turn waits for the next turn.
TEST(SteadyClock, TimerCancelledByAnEarlierTimerOfTheSameTurnNeverRuns) {
    RunLoop::main().useManualClock(false);
    std::vector<std::string> order;
    // Declared ahead of the first timer, whose block captures it by reference and reads the id
    // that is assigned further down.
    RunLoop::TimerID second = 0;
    RunLoop::main().schedule(0.01, [&] {
        order.push_back("first");
        RunLoop::main().cancel(second);
        RunLoop::main().schedule(0, [&] {
            order.push_back("scheduled during the turn");
            RunLoop::main().stop();
        });
    });
    second = RunLoop::main().schedule(0.01, [&] { order.push_back("cancelled"); });
    // Longer than both 10 ms delays, so both timers are due in the first turn of run().
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    RunLoop::main().run();
    RunLoop::main().useManualClock(true);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "scheduled during the turn"}));
}
