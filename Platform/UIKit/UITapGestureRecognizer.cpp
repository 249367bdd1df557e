/*
 * Counts completed taps and recognises once enough have been made. A touch down stops the timer
 * left by the previous lift; lifting the last finger adds a tap and either recognises or starts
 * the timer again. A wrong finger count, too much movement or the timer running out fails the
 * gesture.
 */
#include "Platform/UIKit/UITapGestureRecognizer.h"

#include <algorithm>
#include <cmath>

#include "Platform/UIKit/UITouch.h"

namespace {
constexpr CGFloat allowableMovement = 10;
constexpr double maximumTapInterval = 0.35;
}  // namespace

void UITapGestureRecognizer::touchesBegan(const UITouchSet& /*touches*/, const UIEvent& /*event*/) {
    cancelTimer();
    maxTouches_ = std::max(maxTouches_, numberOfTouches());
    if (maxTouches_ > numberOfTouchesRequired) {
        setState(UIGestureRecognizerState::failed);
        return;
    }
    start_ = centroid(trackedTouches());
}

void UITapGestureRecognizer::touchesMoved(const UITouchSet& /*touches*/, const UIEvent& /*event*/) {
    CGPoint c = centroid(trackedTouches());
    if (std::hypot(c.x - start_.x, c.y - start_.y) > allowableMovement) setState(UIGestureRecognizerState::failed);
}

void UITapGestureRecognizer::touchesEnded(const UITouchSet& /*touches*/, const UIEvent& /*event*/) {
    if (numberOfTouches() > 0) return;
    if (maxTouches_ != numberOfTouchesRequired) {
        setState(UIGestureRecognizerState::failed);
        return;
    }
    // The next tap must reach the finger count anew, so the peak starts again from zero.
    maxTouches_ = 0;
    if (++taps_ >= numberOfTapsRequired) {
        setState(UIGestureRecognizerState::recognized);
        return;
    }
    startTimer(maximumTapInterval, [this] {
        if (state() != UIGestureRecognizerState::possible) return;
        setState(UIGestureRecognizerState::failed);
        // This failure comes from the timer and not from a touch, so the block asks for the reset
        // itself.
        resetIfFinished();
    });
}

void UITapGestureRecognizer::reset() {
    cancelTimer();
    taps_ = 0;
    maxTouches_ = 0;
}
