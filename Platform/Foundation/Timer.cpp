/*
 * Keeps a callback on the main run loop: add() schedules the first firing, and a repeating timer
 * schedules the next one after its block has run, until invalidate() ends it. The mutex guards the
 * validity, the pending identifier and the block. It is released before the run loop or the block
 * is called, so a block may call back into its own timer.
 */
#include "Platform/Foundation/Timer.h"

#include <utility>

std::shared_ptr<Timer> Timer::scheduledTimer(double interval, bool repeats, Block block) {
    auto timer = make(interval, repeats, std::move(block));
    timer->add();
    return timer;
}

std::shared_ptr<Timer> Timer::make(double interval, bool repeats, Block block) {
    return std::make_shared<Timer>(interval, repeats, std::move(block));
}

// The platform turns a non-positive interval into a tenth of a millisecond.
Timer::Timer(double interval, bool repeats, Block block)
    : interval_(interval > 0 ? interval : 0.0001), repeats_(repeats), block_(std::move(block)) {}

Timer::~Timer() = default;

void Timer::add(RunLoopMode) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Neither flag is ever set back, so a timer starts once: a second add() or one after
        // invalidate() does nothing.
        if (!valid_ || scheduled_) return;
        scheduled_ = true;
    }
    scheduleNext(interval_);
}

void Timer::scheduleNext(double delay) {
    // The run loop holds the timer while it is scheduled.
    auto self = shared_from_this();
    RunLoop::TimerID id = RunLoop::main().schedule(delay, [self] { self->timerFired(); });
    bool stillValid;
    {
        // If invalidate() ran after schedule() but before this lock, it found no identifier to
        // cancel, so the cancelling is left to this method.
        std::lock_guard<std::mutex> lock(mutex_);
        stillValid = valid_;
        if (stillValid) pending_ = id;
    }
    if (!stillValid) RunLoop::main().cancel(id);  // invalidated meanwhile
}

void Timer::timerFired() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!valid_) return;
        pending_ = 0;
    }
    fire();
    bool again;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        again = valid_ && repeats_;
    }
    // The next delay is requested only after the block has returned, so scheduled firings do not
    // pile up behind a slow block.
    if (again) scheduleNext(interval_);
}

void Timer::fire() {
    Block block;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!valid_) return;
        // A copy lets the block run unlocked and survive its own call to invalidate(), which
        // empties block_.
        block = block_;
    }
    if (block) block(shared_from_this());
    if (!repeats_) invalidate();
}

void Timer::invalidate() {
    RunLoop::TimerID pending;
    Block released;  // the block may own the timer's owner: drop it outside the lock
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!valid_) return;
        valid_ = false;
        pending = pending_;
        pending_ = 0;
        released = std::move(block_);
    }
    if (pending != 0) RunLoop::main().cancel(pending);
}

bool Timer::isValid() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return valid_;
}
