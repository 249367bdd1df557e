/*
 * Keeps a control's state flags and turns the first touch of each set into control events. Setters
 * report real changes through stateDidChange, and the touch handlers update tracking and
 * highlighting before they send actions. Subclasses join in through the tracking hooks, which run
 * ahead of the events of the same touch.
 */
#include "Platform/UIKit/UIControl.h"

#include <algorithm>

#include "Platform/UIKit/UITouch.h"

namespace {
// How far a finger may stray before the touch counts as outside, as on the platform.
constexpr CGFloat dragMargin = 70;
}

int UIControl::addTarget(Action action, unsigned events) {
    // Ids count up and are not reused, so removing a stale id does nothing.
    int id = nextId_++;
    targets_.push_back({id, std::move(action), events});
    return id;
}

void UIControl::removeTarget(int id) {
    targets_.erase(std::remove_if(targets_.begin(), targets_.end(), [&](auto& t) { return t.id == id; }), targets_.end());
}

unsigned UIControl::allControlEvents() const {
    unsigned events = 0;
    for (auto& t : targets_) events |= t.events;
    return events;
}

// Because it walks a copy, a target removed by an earlier action still fires in this round, and
// one added waits for the next. A target fires once per call even if several of its events match.
void UIControl::sendActions(unsigned events) {
    auto targets = targets_;  // an action may change the targets
    for (auto& t : targets) {
        if ((t.events & events) && t.action) t.action(*this);
    }
}

void UIControl::setEnabled(bool enabled) {
    // Setting the same value again stops here, which avoids needless redraws.
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    stateDidChange();
}

void UIControl::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    stateDidChange();
}

void UIControl::setHighlighted(bool highlighted) {
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    stateDidChange();
}

unsigned UIControl::state() const {
    unsigned s = UIControlStateNormal;
    if (highlighted_) s |= UIControlStateHighlighted;
    if (!enabled_) s |= UIControlStateDisabled;
    if (selected_) s |= UIControlStateSelected;
    return s;
}

std::shared_ptr<UIView> UIControl::hitTest(const CGPoint& point, const UIEvent* event) {
    if (!enabled_) return nullptr;
    return UIView::hitTest(point, event);
}

bool UIControl::inside(const UITouch& touch) const {
    // Negative insets enlarge the rectangle: a control 100 wide with its bounds at zero accepts x
    // from -70 up to 170.
    return bounds().insetBy(-dragMargin, -dragMargin).contains(touch.location(this));
}

void UIControl::touchesBegan(const UITouchSet& touches, const UIEvent* event) {
    // While a touch is tracked, further fingers are ignored. If beginTracking returns false, the
    // control is still highlighted and still sends its events.
    if (touches.empty() || tracking_) return;
    const UITouch& touch = *touches.front();
    touchInside_ = true;
    tracking_ = beginTracking(touch, event);
    setHighlighted(true);
    sendActions(touch.tapCount > 1 ? UIControlEventTouchDown | UIControlEventTouchDownRepeat : UIControlEventTouchDown);
}

void UIControl::touchesMoved(const UITouchSet& touches, const UIEvent* event) {
    if (touches.empty()) return;
    const UITouch& touch = *touches.front();
    bool wasInside = touchInside_;
    touchInside_ = inside(touch);
    setHighlighted(touchInside_);
    if (tracking_) tracking_ = continueTracking(touch, event);
    // On a crossing, the enter or exit event goes out before the inside or outside event of the
    // same move.
    if (touchInside_ != wasInside) sendActions(touchInside_ ? UIControlEventTouchDragEnter : UIControlEventTouchDragExit);
    sendActions(touchInside_ ? UIControlEventTouchDragInside : UIControlEventTouchDragOutside);
}

void UIControl::touchesEnded(const UITouchSet& touches, const UIEvent* event) {
    if (touches.empty()) return;
    const UITouch& touch = *touches.front();
    // Measured afresh at the release point, and left set until the actions have run so that they
    // can read isTouchInside.
    touchInside_ = inside(touch);
    tracking_ = false;
    endTracking(&touch, event);
    setHighlighted(false);
    sendActions(touchInside_ ? UIControlEventTouchUpInside | UIControlEventPrimaryActionTriggered
                             : UIControlEventTouchUpOutside);
    touchInside_ = false;
}

void UIControl::touchesCancelled(const UITouchSet& /*touches*/, const UIEvent* event) {
    // Both flags are cleared first, so cancelTracking and the actions already see an untracked
    // control.
    tracking_ = false;
    touchInside_ = false;
    cancelTracking(event);
    setHighlighted(false);
    sendActions(UIControlEventTouchCancel);
}
