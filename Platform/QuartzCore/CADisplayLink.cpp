/*
 * Calls back through a chain of run loop timers: each firing arms the next one before the callback
 * runs. addToRunLoop() starts the chain, setPaused() breaks and resumes it, and invalidate() ends
 * it and drops the reference the link holds to itself.
 */
#include "Platform/QuartzCore/CADisplayLink.h"

std::shared_ptr<CADisplayLink> CADisplayLink::create(Callback callback) {
    return std::make_shared<CADisplayLink>(std::move(callback));
}

CADisplayLink::~CADisplayLink() {
    if (running_) RunLoop::main().cancel(timer_);
}

double CADisplayLink::duration() const {
    // Zero and negative rates count as 60, giving a sixtieth of a second.
    return 1.0 / (preferredFramesPerSecond > 0 ? preferredFramesPerSecond : 60);
}

void CADisplayLink::addToRunLoop() {
    if (running_) return;
    running_ = true;
    selfReference_ = shared_from_this();
    timestamp_ = RunLoop::main().now();
    if (!paused_) scheduleNext();
}

void CADisplayLink::setPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    if (!running_) return;
    if (paused_) {
        RunLoop::main().cancel(timer_);
        timer_ = 0;
    } else {
        scheduleNext();
    }
}

void CADisplayLink::invalidate() {
    if (!running_) return;
    running_ = false;
    RunLoop::main().cancel(timer_);
    selfReference_.reset();  // may free this object: nothing after it
}

void CADisplayLink::scheduleNext() {
    // The timer holds the link weakly; while the link runs, selfReference_ is what keeps it alive.
    std::weak_ptr<CADisplayLink> weak = weak_from_this();
    timer_ = RunLoop::main().schedule(duration(), [weak] {
        if (auto link = weak.lock()) link->fire();
    });
}

void CADisplayLink::fire() {
    if (!running_ || paused_) return;
    timestamp_ = RunLoop::main().now();
    scheduleNext();  // before the callback, which may invalidate the link
    if (callback_) {
        auto keep = shared_from_this();
        callback_(*this);
    }
}
