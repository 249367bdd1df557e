/*
 * Turns the vector between two fingers into a running value. Each move measures the new span, lets
 * the subclass's nextValue fold the change since the last span into value_, and derives a velocity
 * from it. The gesture begins once the travelled distance or the midpoint's movement reaches its
 * threshold, and ends when fewer than two fingers remain.
 */
#include "Platform/UIKit/UITwoFingerGestureRecognizer.h"

#include <cmath>

#include "Platform/UIKit/UITouch.h"

bool UITwoFingerGestureRecognizer::spanOf(CGPoint& span) const {
    const UITouch* first = nullptr;
    const UITouch* second = nullptr;
    for (auto& t : trackedTouches()) {
        if (t->isFinished()) continue;
        if (!first) first = t.get();
        else if (!second) second = t.get();
    }
    // With fewer than two unfinished fingers the caller's span is left untouched.
    if (!second) return false;
    CGPoint a = first->locationInRoot(), b = second->locationInRoot();
    span = {b.x - a.x, b.y - a.y};
    return true;
}

CGPoint UITwoFingerGestureRecognizer::midpoint() const {
    CGPoint sum{0, 0};
    int count = 0;
    for (auto& t : trackedTouches()) {
        if (t->isFinished() || count == 2) continue;
        const CGPoint p = t->locationInRoot();
        sum = {sum.x + p.x, sum.y + p.y};
        ++count;
    }
    return count ? CGPoint{sum.x / count, sum.y / count} : sum;
}

void UITwoFingerGestureRecognizer::touchesBegan(const UITouchSet& /*touches*/, const UIEvent& /*event*/) {
    hasSpan_ = spanOf(span_);
    if (hasSpan_) startMidpoint_ = midpoint();
}

void UITwoFingerGestureRecognizer::touchesMoved(const UITouchSet& touches, const UIEvent& /*event*/) {
    CGPoint span;
    if (!spanOf(span)) return;
    const CGPoint mid = midpoint();
    // Without an earlier span this move only sets the baseline; the value starts to change with
    // the next one.
    if (!hasSpan_) startMidpoint_ = mid;
    if (hasSpan_) {
        double time = touches.front()->timestamp();
        CGFloat old = value_;
        // Working from value_ and not from the gesture's start is what lets a handler set it back
        // in between.
        value_ = nextValue(span_, span, value_, travelled_);
        // A negative lastTime_ means no earlier sample, and equal timestamps would divide by zero;
        // both keep the old velocity.
        if (lastTime_ >= 0 && time > lastTime_) velocity_ = (value_ - old) / (time - lastTime_);
        lastTime_ = time;
    }
    span_ = span;
    hasSpan_ = true;
    if (state() == UIGestureRecognizerState::possible) {
        const bool moved = midpointThreshold_ > 0 &&
                           std::hypot(mid.x - startMidpoint_.x, mid.y - startMidpoint_.y) >= midpointThreshold_;
        // travelled_ is a signed sum, so moving 2 out and 2 back counts as 0.
        if (std::fabs(travelled_) >= threshold_ || moved) setState(UIGestureRecognizerState::began);
    } else {
        setState(UIGestureRecognizerState::changed);
    }
}

void UITwoFingerGestureRecognizer::touchesEnded(const UITouchSet& /*touches*/, const UIEvent& /*event*/) {
    // Lifting one of the two fingers ends the gesture.
    if (numberOfTouches() >= 2) {
        // The remaining pair may be a different one; measuring it afresh keeps the value from
        // jumping.
        hasSpan_ = spanOf(span_);
        return;
    }
    if (isActive()) setState(UIGestureRecognizerState::ended);
    else if (numberOfTouches() == 0) setState(UIGestureRecognizerState::failed);
    hasSpan_ = false;
}

void UITwoFingerGestureRecognizer::reset() {
    hasSpan_ = false;
    value_ = resting_;
    velocity_ = travelled_ = 0;
    lastTime_ = -1;
}

CGFloat UIPinchGestureRecognizer::nextValue(CGPoint before, CGPoint after, CGFloat value, CGFloat& travelled) const {
    CGFloat from = std::hypot(before.x, before.y), to = std::hypot(after.x, after.y);
    // Fingers on the same spot give no ratio, so the value stays as it is.
    if (from <= 0 || to <= 0) return value;
    travelled += to - from;
    // A span growing from 100 to 150 points takes a scale of 1 to 1.5 and adds 50 to travelled.
    return value * to / from;
}

CGFloat UIRotationGestureRecognizer::nextValue(CGPoint before, CGPoint after, CGFloat value, CGFloat& travelled) const {
    CGFloat delta = std::atan2(after.y, after.x) - std::atan2(before.y, before.x);
    // atan2 jumps at half a turn: going from 3.1 to -3.1 gives -6.2, which becomes about 0.08
    // after adding a full turn.
    if (delta > M_PI) delta -= 2 * M_PI;
    if (delta < -M_PI) delta += 2 * M_PI;
    travelled += delta;
    return value + delta;
}
