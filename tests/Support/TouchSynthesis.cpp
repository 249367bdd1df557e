/*
 * Plays fingers on a view by keeping one set of touches and sending an event with all of them
 * after each change. Gestures are built from down, move and up. Each of those first ticks the
 * clock, so the event carries the new time. The touches last until up or cancel, which send their
 * final phase before clearing the set.
 */
#include "tests/Support/TouchSynthesis.h"

#include <cmath>

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/UIKit/UIEvent.h"
#include "Platform/UIKit/UITouch.h"
#include "Platform/UIKit/UIView.h"

TouchSynthesis::TouchSynthesis(std::shared_ptr<UIView> root, Sender send)
    : root_(std::move(root)), sender_(std::move(send)) {}

double TouchSynthesis::tick() {
    if (RunLoop::main().isManualClock()) RunLoop::main().advance(stepDuration);
    return RunLoop::main().now();
}

void TouchSynthesis::send(double time) {
    UIEvent event(touches_, time);
    if (sender_) sender_(event);
    else UITouchDispatcher::send(*root_, event);
}

void TouchSynthesis::down(const std::vector<CGPoint>& points) {
    double time = tick();
    // Fingers already down are marked stationary, so an added finger does not repeat their earlier
    // phase.
    for (auto& touch : touches_) touch->setPhase(UITouchPhase::stationary);
    for (auto& point : points) touches_.push_back(std::make_shared<UITouch>(root_, point, time));
    send(time);
}

void TouchSynthesis::move(const std::vector<CGPoint>& points) {
    double time = tick();
    for (std::size_t i = 0; i < touches_.size(); ++i) {
        // A finger without a point of its own stays where it is but still counts as moved; surplus
        // points are ignored.
        CGPoint p = i < points.size() ? points[i] : touches_[i]->locationInRoot();
        touches_[i]->update(p, UITouchPhase::moved, time);
    }
    send(time);
}

void TouchSynthesis::up() {
    double time = tick();
    for (auto& touch : touches_) touch->update(touch->locationInRoot(), UITouchPhase::ended, time);
    send(time);
    touches_.clear();
}

void TouchSynthesis::cancel() {
    double time = tick();
    for (auto& touch : touches_) touch->update(touch->locationInRoot(), UITouchPhase::cancelled, time);
    send(time);
    touches_.clear();
}

void TouchSynthesis::tap(CGPoint point) {
    down({point});
    up();
}

void TouchSynthesis::longPress(CGPoint point, double seconds) {
    down({point});
    // No event is sent during the hold, and on the real clock there is no hold at all.
    if (RunLoop::main().isManualClock()) RunLoop::main().advance(seconds);
    up();
}

void TouchSynthesis::drag(CGPoint from, CGPoint to, int steps, double holdBeforeLift) {
    down({from});
    for (int i = 1; i <= steps; ++i) {
        // Runs from 1/steps to exactly 1, since down has already covered the start; the last move
        // lands on the end point.
        double f = static_cast<double>(i) / steps;
        move({{from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f}});
    }
    if (holdBeforeLift > 0 && RunLoop::main().isManualClock()) RunLoop::main().advance(holdBeforeLift);
    up();
}

void TouchSynthesis::pinchAndRotate(CGPoint center, CGFloat fromDistance, CGFloat toDistance, CGFloat fromAngle,
                                    CGFloat toAngle, int steps) {
    auto fingers = [&](CGFloat distance, CGFloat angle) {
        // The fingers sit half the distance either side of the centre: 100 at angle 0 puts them 50
        // left and 50 right.
        CGFloat dx = std::cos(angle) * distance / 2, dy = std::sin(angle) * distance / 2;
        return std::vector<CGPoint>{{center.x - dx, center.y - dy}, {center.x + dx, center.y + dy}};
    };
    down(fingers(fromDistance, fromAngle));
    for (int i = 1; i <= steps; ++i) {
        double f = static_cast<double>(i) / steps;
        move(fingers(fromDistance + (toDistance - fromDistance) * f, fromAngle + (toAngle - fromAngle) * f));
    }
    up();
}
