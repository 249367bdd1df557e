/*
 * Turns pointer and wheel input into touch events by keeping a set of live touches in touches_.
 * Both kinds of input work out finger positions, then go through begin, move and end, which stamp
 * the touches with the main run loop's time and send one event for the whole set. An empty
 * touches_ means no gesture is under way, so move and end then do nothing.
 */
#include "Platform/Host/HostTouchInput.h"

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/UIKit/UIEvent.h"
#include "Platform/UIKit/UITouch.h"
#include "Platform/UIKit/UIView.h"

#include <cmath>

HostTouchInput::HostTouchInput(RootProvider root, Sender send)
    : root_(std::move(root)), send_(std::move(send)), alive_(std::make_shared<bool>(true)) {}

HostTouchInput::~HostTouchInput() { *alive_ = false; }

void HostTouchInput::press(CGPoint point, Fingers fingers) {
    if (isTouching()) end(true);
    fingers_ = fingers;
    anchor_ = point;
    begin(fingersAt(point));
}

void HostTouchInput::drag(CGPoint point) {
    if (!isTouching() || wheelActive_) return;
    move(fingersAt(point));
}

void HostTouchInput::release(CGPoint point) {
    if (!isTouching() || wheelActive_) return;
    move(fingersAt(point));
    end(false);
}

void HostTouchInput::wheel(CGPoint point, WheelGesture gesture, double steps) {
    if (steps == 0) return;
    // The centre is taken from the first step only, so later steps keep turning or scaling about
    // that point even if the pointer drifts.
    if (!wheelActive_) {
        if (isTouching()) return;  // a drag is under way
        wheelActive_ = true;
        wheelCenter_ = point;
        wheelScale_ = 1;
        wheelAngle_ = 0;
        begin(wheelFingers());
    }
    // Steps multiply, so opposite steps cancel: two steps up give 1.21, and two down bring the
    // scale back to 1.
    if (gesture == WheelGesture::pinch) wheelScale_ *= std::pow(kWheelScaleStep, steps);
    else wheelAngle_ += kWheelAngleStep * steps;
    move(wheelFingers());
    scheduleWheelEnd();
}

void HostTouchInput::endWheel() {
    if (!wheelActive_) return;
    wheelActive_ = false;
    end(false);
}

void HostTouchInput::cancel() {
    wheelActive_ = false;
    if (isTouching()) end(true);
}

std::vector<CGPoint> HostTouchInput::fingersAt(CGPoint pointer) const {
    switch (fingers_) {
        case Fingers::one:
            return {pointer};
        case Fingers::together:
            // Side by side at the pointer: their midpoint follows it, their span stays.
            return {CGPoint{pointer.x - kHalfSpread, pointer.y}, CGPoint{pointer.x + kHalfSpread, pointer.y}};
        case Fingers::mirrored:
            break;
    }
    // The first finger follows the pointer, the second mirrors it about the anchor.
    const CGFloat dx = kHalfSpread + pointer.x - anchor_.x;
    const CGFloat dy = pointer.y - anchor_.y;
    // At the press the fingers lie 60 to either side of the anchor. Dragging 30 to the right makes
    // dx 90, so the span grows from 120 to 180.
    return {CGPoint{anchor_.x + dx, anchor_.y + dy}, CGPoint{anchor_.x - dx, anchor_.y - dy}};
}

std::vector<CGPoint> HostTouchInput::wheelFingers() const {
    const CGFloat radius = kHalfSpread * wheelScale_;
    const CGFloat dx = radius * std::cos(wheelAngle_);
    const CGFloat dy = radius * std::sin(wheelAngle_);
    return {CGPoint{wheelCenter_.x + dx, wheelCenter_.y + dy}, CGPoint{wheelCenter_.x - dx, wheelCenter_.y - dy}};
}

void HostTouchInput::scheduleWheelEnd() {
    // Each step makes the timers of earlier steps stale, so the gesture ends only when the newest
    // one runs out.
    const auto generation = ++wheelGeneration_;
    std::weak_ptr<bool> alive = alive_;
    RunLoop::main().schedule(kWheelPause, [this, alive, generation] {
        // The run loop may call this after the object is gone, so alive is checked before any
        // member is read.
        auto living = alive.lock();
        if (living && *living && generation == wheelGeneration_) endWheel();
    });
}

void HostTouchInput::begin(const std::vector<CGPoint>& points) {
    auto root = root_ ? root_() : nullptr;
    if (!root) return;
    const double now = RunLoop::main().now();
    touches_.clear();
    for (auto& point : points) touches_.push_back(std::make_shared<UITouch>(root, point, now));
    send_(UIEvent(touches_, now));
}

void HostTouchInput::move(const std::vector<CGPoint>& points) {
    if (touches_.empty()) return;
    const double now = RunLoop::main().now();
    for (std::size_t i = 0; i < touches_.size() && i < points.size(); ++i)
        touches_[i]->update(points[i], UITouchPhase::moved, now);
    send_(UIEvent(touches_, now));
}

void HostTouchInput::end(bool cancelled) {
    if (touches_.empty()) return;
    const double now = RunLoop::main().now();
    for (auto& touch : touches_)
        touch->update(touch->locationInRoot(), cancelled ? UITouchPhase::cancelled : UITouchPhase::ended, now);
    // The set is emptied before sending, so a handler that asks isTouching() or starts a new press
    // finds no gesture left.
    auto touches = std::move(touches_);
    touches_.clear();
    send_(UIEvent(touches, now));
}
