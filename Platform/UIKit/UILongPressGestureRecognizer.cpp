/*
 * Times a press from the moment the required number of touches is down. Until the timer fires, an
 * extra touch, too much drift or lifting the last finger fails it; afterwards moves report changes
 * and the last lift ends it.
 */
#include "Platform/UIKit/UILongPressGestureRecognizer.h"

#include <cmath>

#include "Platform/UIKit/UITouch.h"

void UILongPressGestureRecognizer::touchesBegan(const UITouchSet& /*touches*/, const UIEvent& /*event*/) {
    if (state() != UIGestureRecognizerState::possible) return;
    if (numberOfTouches() > numberOfTouchesRequired) {
        cancelTimer();
        setState(UIGestureRecognizerState::failed);
        return;
    }
    // Taken again for each new touch, since another finger shifts the centroid without any finger
    // having moved.
    start_ = centroid(trackedTouches());
    if (numberOfTouches() != numberOfTouchesRequired) return;
    startTimer(minimumPressDuration, [this] {
        if (state() == UIGestureRecognizerState::possible && numberOfTouches() > 0) {
            setState(UIGestureRecognizerState::began);
        }
    });
}

void UILongPressGestureRecognizer::touchesMoved(const UITouchSet& /*touches*/, const UIEvent& /*event*/) {
    if (isActive()) {
        setState(UIGestureRecognizerState::changed);
        return;
    }
    CGPoint c = centroid(trackedTouches());
    // The distance is a straight line: 6 across and 8 down is exactly 10, which a limit of 10
    // still allows.
    if (std::hypot(c.x - start_.x, c.y - start_.y) > allowableMovement) {
        cancelTimer();
        setState(UIGestureRecognizerState::failed);
    }
}

void UILongPressGestureRecognizer::touchesEnded(const UITouchSet& /*touches*/, const UIEvent& /*event*/) {
    if (numberOfTouches() > 0) return;
    cancelTimer();
    setState(isActive() ? UIGestureRecognizerState::ended : UIGestureRecognizerState::failed);
}

void UILongPressGestureRecognizer::reset() { cancelTimer(); }
