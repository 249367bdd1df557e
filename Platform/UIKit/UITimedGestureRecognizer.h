#pragma once
// A recogniser that waits on the run loop's clock (taps between taps, long presses).

#include <functional>

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/UIKit/UIGestureRecognizer.h"

class UITimedGestureRecognizer : public UIGestureRecognizer {
public:
    using UIGestureRecognizer::UIGestureRecognizer;
    ~UITimedGestureRecognizer() override { cancelTimer(); }

protected:
    // One timer at a time; a new one replaces the old. The block runs while the
    // recogniser lives (the destructor cancels it).
    void startTimer(double seconds, std::function<void()> block) {
        cancelTimer();
        timer_ = RunLoop::main().schedule(seconds, [this, block = std::move(block)] {
            timer_ = 0;
            block();
        });
    }
    void cancelTimer() {
        if (timer_ != 0) RunLoop::main().cancel(timer_);
        timer_ = 0;
    }

private:
    RunLoop::TimerID timer_ = 0;
};
