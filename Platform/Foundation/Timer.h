#pragma once
// Timers on the main run loop's clock (manual in tests).

#include <functional>
#include <memory>
#include <mutex>

#include "Platform/Dispatch/RunLoop.h"

// The modes are accepted for the platform's calls; the run loop has only one.
enum class RunLoopMode { defaultMode, common, tracking };

class Timer : public std::enable_shared_from_this<Timer> {
public:
    using Block = std::function<void(const std::shared_ptr<Timer>&)>;

    // A timer already added to the main run loop; the loop keeps it until it is invalidated
    // (or, when it does not repeat, until it fired).
    static std::shared_ptr<Timer> scheduledTimer(double interval, bool repeats, Block block);
    // A timer not yet scheduled: it never fires until add() is called.
    static std::shared_ptr<Timer> make(double interval, bool repeats, Block block);

    void add(RunLoopMode mode = RunLoopMode::defaultMode);
    // Fires now without changing the schedule; a non-repeating timer is then invalid.
    void fire();
    void invalidate();
    bool isValid() const;
    double timeInterval() const { return interval_; }

    Timer(double interval, bool repeats, Block block);
    ~Timer();

private:
    void scheduleNext(double delay);
    void timerFired();

    double interval_;
    bool repeats_;
    Block block_;
    mutable std::mutex mutex_;
    bool valid_ = true;
    bool scheduled_ = false;
    RunLoop::TimerID pending_ = 0;
};
