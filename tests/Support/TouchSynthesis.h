#pragma once
// Synthesises touch sequences for tests: one finger taps and drags, two fingers pinch
// and turn. Each step advances the manual clock, so velocities and long presses work.

#include <functional>
#include <memory>
#include <vector>

#include "Platform/CoreGraphics/CGGeometry.h"

class UIEvent;
class UITouch;
class UIView;

class TouchSynthesis {
public:
    using Sender = std::function<void(const UIEvent&)>;
    // Events go to `send` (for example the window's sendEvent) or straight to the
    // dispatcher of the root view.
    explicit TouchSynthesis(std::shared_ptr<UIView> root, Sender send = {});

    // Seconds of manual clock between steps.
    double stepDuration = 1.0 / 60;

    // Low level: fingers down at points of the root, moved, lifted, cancelled.
    void down(const std::vector<CGPoint>& points);
    void move(const std::vector<CGPoint>& points);
    void up();
    void cancel();

    void tap(CGPoint point);
    void longPress(CGPoint point, double seconds);
    // Holding still before lifting releases the drag without speed.
    void drag(CGPoint from, CGPoint to, int steps = 8, double holdBeforeLift = 0);
    // Two fingers about a centre: distance and angle (radians, clockwise) interpolated.
    void pinchAndRotate(CGPoint center, CGFloat fromDistance, CGFloat toDistance, CGFloat fromAngle,
                        CGFloat toAngle, int steps = 8);

private:
    void send(double time);
    double tick();

    std::shared_ptr<UIView> root_;
    Sender sender_;
    std::vector<std::shared_ptr<UITouch>> touches_;
};
