#pragma once
// The main run loop and its clock. The application runs it on the steady clock;
// tests switch it to a manual clock and drive it with runUntilIdle() and advance().

#include <cstdint>
#include <functional>

class RunLoop {
public:
    using Block = std::function<void()>;
    using TimerID = std::uint64_t;

    static RunLoop& main();

    // Seconds on the loop's clock (monotonic; starts at 0 for the manual clock).
    double now() const;

    // Switches between the steady clock and a manual one (tests); resets pending work.
    void useManualClock(bool manual);
    bool isManualClock() const;

    // Queue a block for the next turn of the loop (thread-safe).
    void perform(Block block);
    // Schedule a block at now() + delay (thread-safe); returns an id for cancel().
    TimerID schedule(double delay, Block block);
    void cancel(TimerID id);

    // Runs the loop on the current thread until stop() (application).
    void run();
    // Seconds run() has spent asleep waiting for work (steady clock; frame timing).
    double idleSeconds() const;
    void stop();

    // Manual clock: runs every block that is due now, including those they post,
    // waiting for work handed to other queues to come back; returns when idle.
    void runUntilIdle();
    // Manual clock: moves time forward, firing due blocks in time order.
    void advance(double seconds);

    // Runs the block once, after the blocks of the current turn (or of the next turn
    // when called between turns). Main thread only; the undo manager closes its
    // event group this way.
    void performAtEndOfTurn(Block block);

    // Queues count the blocks they hold so that runUntilIdle() can wait for work
    // that may still post back to the main queue.
    void beginWork();
    void endWork();
};
