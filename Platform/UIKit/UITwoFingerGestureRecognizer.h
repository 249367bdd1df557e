#pragma once
// Pinch (scale) and rotation: both follow the first two fingers, accumulating the
// change between events so that a handler may reset the value to 1 or 0 at any time.

#include "Platform/UIKit/UIGestureRecognizer.h"

class UITwoFingerGestureRecognizer : public UIGestureRecognizer {
protected:
    UITwoFingerGestureRecognizer(CGFloat restingValue, CGFloat threshold)
        : value_(restingValue), resting_(restingValue), threshold_(threshold) {}

    void touchesBegan(const UITouchSet& touches, const UIEvent& event) override;
    void touchesMoved(const UITouchSet& touches, const UIEvent& event) override;
    void touchesEnded(const UITouchSet& touches, const UIEvent& event) override;
    void reset() override;

    // How the span between the fingers moving from `before` to `after` changes the
    // value (returned) and the distance travelled towards the start threshold.
    virtual CGFloat nextValue(CGPoint before, CGPoint after, CGFloat value, CGFloat& travelled) const = 0;

    CGFloat value_;
    CGFloat velocity_ = 0;
    // Points the fingers' midpoint may travel before the gesture begins; 0: it never begins so.
    CGFloat midpointThreshold_ = 0;

private:
    bool spanOf(CGPoint& span) const;
    CGPoint midpoint() const;  // of the first two unfinished fingers, in root points

    CGFloat resting_;
    CGFloat threshold_;
    CGFloat travelled_ = 0;
    double lastTime_ = -1;
    CGPoint span_;
    CGPoint startMidpoint_;
    bool hasSpan_ = false;
};

class UIPinchGestureRecognizer : public UITwoFingerGestureRecognizer {
public:
    // Two fingers that move together begin a pinch too: a scroll view pans with their midpoint.
    explicit UIPinchGestureRecognizer(Action action = {}) : UITwoFingerGestureRecognizer(1, 3) {
        midpointThreshold_ = 10;
        addTarget(std::move(action));
    }
    CGFloat scale() const { return value_; }
    void setScale(CGFloat scale) { value_ = scale; }
    CGFloat velocity() const { return velocity_; }  // scale per second

protected:
    CGFloat nextValue(CGPoint before, CGPoint after, CGFloat value, CGFloat& travelled) const override;
};

class UIRotationGestureRecognizer : public UITwoFingerGestureRecognizer {
public:
    explicit UIRotationGestureRecognizer(Action action = {}) : UITwoFingerGestureRecognizer(0, 0.035) { addTarget(std::move(action)); }
    // Radians, clockwise on screen.
    CGFloat rotation() const { return value_; }
    void setRotation(CGFloat rotation) { value_ = rotation; }
    CGFloat velocity() const { return velocity_; }  // radians per second

protected:
    CGFloat nextValue(CGPoint before, CGPoint after, CGFloat value, CGFloat& travelled) const override;
};
