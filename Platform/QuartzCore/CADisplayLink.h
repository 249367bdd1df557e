#pragma once
// A timer tied to the display's refresh, driven by the run loop's clock (60 Hz unless
// preferredFramesPerSecond says otherwise). A paused link keeps no timer.

#include <functional>
#include <memory>

#include "Platform/Dispatch/RunLoop.h"

class CADisplayLink : public std::enable_shared_from_this<CADisplayLink> {
public:
    using Callback = std::function<void(CADisplayLink&)>;
    static std::shared_ptr<CADisplayLink> create(Callback callback);
    explicit CADisplayLink(Callback callback) : callback_(std::move(callback)) {}
    ~CADisplayLink();

    // Starts firing on the main run loop; the link keeps itself alive until invalidated.
    void addToRunLoop();
    void invalidate();
    bool isPaused() const { return paused_; }
    // A paused link asks for no frames at all; it goes on from the next refresh.
    void setPaused(bool paused);
    int preferredFramesPerSecond = 0;  // 0: the display's rate

    double timestamp() const { return timestamp_; }
    double targetTimestamp() const { return timestamp_ + duration(); }
    double duration() const;

private:
    void scheduleNext();
    void fire();

    Callback callback_;
    bool paused_ = false;
    bool running_ = false;
    double timestamp_ = 0;
    RunLoop::TimerID timer_ = 0;
    std::shared_ptr<CADisplayLink> selfReference_;
};
