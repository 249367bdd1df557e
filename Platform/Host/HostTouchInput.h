#pragma once
// Turns a pointer into touches: the mouse is one finger; with a modifier held, a drag moves
// two fingers, either side by side with the pointer (Ctrl: a two-finger pan) or mirrored about
// the press point (Alt: spread → pinch, turning → rotation), and the wheel pinches (Ctrl) or
// rotates (Alt) two fingers around the pointer.

#include "Platform/CoreGraphics/CGGeometry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class UIEvent;
class UITouch;
class UIView;

class HostTouchInput {
public:
    enum class WheelGesture { pinch, rotation };
    // What a press puts down: one finger, two that move together, or two mirrored about the press.
    enum class Fingers { one, together, mirrored };
    using RootProvider = std::function<std::shared_ptr<UIView>()>;
    using Sender = std::function<void(const UIEvent&)>;

    // root: the view touches start in (the key window); send: delivers each event.
    HostTouchInput(RootProvider root, Sender send);
    ~HostTouchInput();

    void press(CGPoint point, Fingers fingers);
    void drag(CGPoint point);
    void release(CGPoint point);
    // One wheel step or more; the gesture ends after a short pause or with endWheel().
    void wheel(CGPoint point, WheelGesture gesture, double steps);
    void endWheel();
    // Lifts every finger (the window lost the pointer).
    void cancel();

    bool isTouching() const { return !touches_.empty(); }
    std::size_t fingerCount() const { return touches_.size(); }

    // Half the distance between the two fingers when a gesture starts.
    static constexpr CGFloat kHalfSpread = 60;
    // Each wheel step scales by this factor or turns by this many radians.
    static constexpr CGFloat kWheelScaleStep = 1.1;
    static constexpr CGFloat kWheelAngleStep = 0.0872664626;  // 5°
    // Seconds without wheel steps after which the wheel gesture ends.
    static constexpr double kWheelPause = 0.25;

private:
    void begin(const std::vector<CGPoint>& points);
    void move(const std::vector<CGPoint>& points);
    void end(bool cancelled);
    std::vector<CGPoint> fingersAt(CGPoint pointer) const;
    std::vector<CGPoint> wheelFingers() const;
    void scheduleWheelEnd();

    RootProvider root_;
    Sender send_;
    std::vector<std::shared_ptr<UITouch>> touches_;
    Fingers fingers_ = Fingers::one;
    CGPoint anchor_;
    bool wheelActive_ = false;
    CGPoint wheelCenter_;
    CGFloat wheelScale_ = 1;
    CGFloat wheelAngle_ = 0;
    std::uint64_t wheelGeneration_ = 0;
    std::shared_ptr<bool> alive_;
};
