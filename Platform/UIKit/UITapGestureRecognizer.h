#pragma once
// A discrete tap: the required fingers land and lift without moving more than 10 points,
// the required number of times, each tap within 0.35 s of the previous one.

#include "Platform/UIKit/UITimedGestureRecognizer.h"

class UITapGestureRecognizer : public UITimedGestureRecognizer {
public:
    using UITimedGestureRecognizer::UITimedGestureRecognizer;

    int numberOfTapsRequired = 1;
    std::size_t numberOfTouchesRequired = 1;

protected:
    void touchesBegan(const UITouchSet& touches, const UIEvent& event) override;
    void touchesMoved(const UITouchSet& touches, const UIEvent& event) override;
    void touchesEnded(const UITouchSet& touches, const UIEvent& event) override;
    void reset() override;

private:
    int taps_ = 0;
    std::size_t maxTouches_ = 0;
    CGPoint start_;
};
