#pragma once
// A drag of one or more fingers: begins once the centroid has moved 10 points, then
// reports translation and velocity until the last finger lifts.

#include "Platform/UIKit/UIGestureRecognizer.h"

class UIPanGestureRecognizer : public UIGestureRecognizer {
public:
    using UIGestureRecognizer::UIGestureRecognizer;

    std::size_t minimumNumberOfTouches = 1;
    std::size_t maximumNumberOfTouches = static_cast<std::size_t>(-1);

    CGPoint translation(const UIView* view) const;
    void setTranslation(const CGPoint& translation, const UIView* view);
    // Points per second, from the latest movement.
    CGPoint velocity(const UIView* view) const;

protected:
    void touchesBegan(const UITouchSet& touches, const UIEvent& event) override;
    void touchesMoved(const UITouchSet& touches, const UIEvent& event) override;
    void touchesEnded(const UITouchSet& touches, const UIEvent& event) override;
    void reset() override;

private:
    UITouchSet liveTouches() const;
    void rebase();

    CGPoint start_;
    CGPoint last_;
    double lastTime_ = 0;
    CGPoint velocity_;
};
