#include "Platform/UIKit/UIPanGestureRecognizer.h"

#include <cmath>

#include "Platform/UIKit/UITouch.h"

namespace {
constexpr CGFloat hysteresis = 10;
constexpr double restingInterval = 0.1;
}  // namespace

UITouchSet UIPanGestureRecognizer::liveTouches() const {
    UITouchSet live;
    for (auto& t : trackedTouches()) if (!t->isFinished()) live.push_back(t);
    return live;
}

// A finger added or lifted moves the centroid: keep the translation from jumping.
void UIPanGestureRecognizer::rebase() {
    CGPoint c = centroid(liveTouches());
    start_ = {start_.x + c.x - last_.x, start_.y + c.y - last_.y};
    last_ = c;
}

void UIPanGestureRecognizer::touchesBegan(const UITouchSet& touches, const UIEvent& /*event*/) {
    if (isActive()) {
        // A running pan ignores fingers beyond its maximum rather than adopting them: a
        // pinch during a one-finger stroke must not drag it to the middle of two fingers.
        std::size_t kept = touches.size();
        for (auto& touch : touches) {
            if (numberOfTouches() <= maximumNumberOfTouches) break;
            ignore(touch);
            --kept;
        }
        if (kept == 0) return;
    }
    if (trackedTouches().size() == touches.size()) {
        start_ = last_ = centroid(trackedTouches());
        lastTime_ = touches.front()->timestamp();
        velocity_ = {};
    } else {
        rebase();
    }
    if (numberOfTouches() > maximumNumberOfTouches && state() == UIGestureRecognizerState::possible) {
        setState(UIGestureRecognizerState::failed);
    }
}

void UIPanGestureRecognizer::touchesMoved(const UITouchSet& touches, const UIEvent& /*event*/) {
    CGPoint c = centroid(liveTouches());
    double time = touches.front()->timestamp();
    if (time > lastTime_) {
        velocity_ = {(c.x - last_.x) / (time - lastTime_), (c.y - last_.y) / (time - lastTime_)};
        lastTime_ = time;
    }
    last_ = c;
    if (state() == UIGestureRecognizerState::possible) {
        std::size_t count = numberOfTouches();
        if (count < minimumNumberOfTouches || count > maximumNumberOfTouches) return;
        if (std::hypot(c.x - start_.x, c.y - start_.y) < hysteresis) return;
        setState(UIGestureRecognizerState::began);
    } else {
        setState(UIGestureRecognizerState::changed);
    }
}

void UIPanGestureRecognizer::touchesEnded(const UITouchSet& touches, const UIEvent& /*event*/) {
    if (numberOfTouches() > 0) {
        rebase();
        return;
    }
    // A finger that rested before lifting releases without speed.
    if (touches.front()->timestamp() - lastTime_ > restingInterval) velocity_ = {};
    setState(isActive() ? UIGestureRecognizerState::ended : UIGestureRecognizerState::failed);
}

void UIPanGestureRecognizer::reset() {
    start_ = last_ = velocity_ = {};
    lastTime_ = 0;
}

CGPoint UIPanGestureRecognizer::translation(const UIView* view) const {
    return vectorIn({last_.x - start_.x, last_.y - start_.y}, view, trackedTouches());
}

void UIPanGestureRecognizer::setTranslation(const CGPoint& translation, const UIView* view) {
    // Express the wanted translation in the root's space through the inverse mapping.
    CGPoint unit = vectorIn({1, 0}, view, trackedTouches());
    CGPoint unitY = vectorIn({0, 1}, view, trackedTouches());
    CGFloat det = unit.x * unitY.y - unitY.x * unit.y;
    CGPoint root = translation;
    if (std::fabs(det) > 1e-12) {
        root = {(translation.x * unitY.y - unitY.x * translation.y) / det,
                (unit.x * translation.y - translation.x * unit.y) / det};
    }
    start_ = {last_.x - root.x, last_.y - root.y};
}

CGPoint UIPanGestureRecognizer::velocity(const UIView* view) const {
    return vectorIn(velocity_, view, trackedTouches());
}
