#pragma once
// A view that turns touches into control events (touch down, drags in and out, touch up
// inside or outside, value changed) and sends them to its targets' actions.

#include <functional>
#include <vector>

#include "Platform/UIKit/UIView.h"

enum UIControlEvents : unsigned {
    UIControlEventTouchDown = 1u << 0,
    UIControlEventTouchDownRepeat = 1u << 1,
    UIControlEventTouchDragInside = 1u << 2,
    UIControlEventTouchDragOutside = 1u << 3,
    UIControlEventTouchDragEnter = 1u << 4,
    UIControlEventTouchDragExit = 1u << 5,
    UIControlEventTouchUpInside = 1u << 6,
    UIControlEventTouchUpOutside = 1u << 7,
    UIControlEventTouchCancel = 1u << 8,
    UIControlEventValueChanged = 1u << 12,
    UIControlEventPrimaryActionTriggered = 1u << 13,
    UIControlEventAllTouchEvents = 0x00000FFFu,
    UIControlEventAllEvents = 0xFFFFFFFFu,
};

enum UIControlState : unsigned {
    UIControlStateNormal = 0,
    UIControlStateHighlighted = 1u << 0,
    UIControlStateDisabled = 1u << 1,
    UIControlStateSelected = 1u << 2,
};

class UIControl : public UIView {
public:
    using UIView::UIView;
    using Action = std::function<void(UIControl& sender)>;

    // Returns an id for removeTarget.
    int addTarget(Action action, unsigned events);
    void removeTarget(int id);
    void removeAllTargets() { targets_.clear(); }
    unsigned allControlEvents() const;
    void sendActions(unsigned events);

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    unsigned state() const;
    bool isTracking() const { return tracking_; }
    bool isTouchInside() const { return touchInside_; }

    // Tracking hooks for subclasses (sliders, switches); false stops tracking.
    virtual bool beginTracking(const UITouch& /*touch*/, const UIEvent* /*event*/) { return true; }
    virtual bool continueTracking(const UITouch& /*touch*/, const UIEvent* /*event*/) { return true; }
    virtual void endTracking(const UITouch* /*touch*/, const UIEvent* /*event*/) {}
    virtual void cancelTracking(const UIEvent* /*event*/) {}

    // A disabled control takes no touches: they go to the views behind it.
    std::shared_ptr<UIView> hitTest(const CGPoint& point, const UIEvent* event) override;
    void touchesBegan(const UITouchSet& touches, const UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, const UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, const UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, const UIEvent* event) override;

protected:
    // Called after enabled, selected or highlighted changed.
    virtual void stateDidChange() { setNeedsDisplay(); }

private:
    bool inside(const UITouch& touch) const;

    struct Target {
        int id;
        Action action;
        unsigned events;
    };
    std::vector<Target> targets_;
    int nextId_ = 1;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    bool tracking_ = false;
    bool touchInside_ = false;
};
