/*
 * Declares the long press's settings and touch handlers, with the timer inherited from the timed
 * base class.
 */
#pragma once
// A press held still for minimumPressDuration; then continuous until the finger lifts.

#include "Platform/UIKit/UITimedGestureRecognizer.h"

class UILongPressGestureRecognizer : public UITimedGestureRecognizer {
public:
    using UITimedGestureRecognizer::UITimedGestureRecognizer;

    double minimumPressDuration = 0.5;
    // Counts only until the press begins; later movement is reported as a change, however far it
    // goes.
    CGFloat allowableMovement = 10;
    std::size_t numberOfTouchesRequired = 1;

protected:
    void touchesBegan(const UITouchSet& touches, const UIEvent& event) override;
    void touchesMoved(const UITouchSet& touches, const UIEvent& event) override;
    void touchesEnded(const UITouchSet& touches, const UIEvent& event) override;
    void reset() override;

private:
    CGPoint start_;
};
