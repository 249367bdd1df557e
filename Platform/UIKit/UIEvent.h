#pragma once
// A touch event: the touches that changed together, at one time. The window delivers
// it with UITouchDispatcher::send.

#include <memory>

#include "Platform/UIKit/UIResponder.h"

class UIView;

class UIEvent {
public:
    enum class EventType { touches, motion, presses };

    UIEvent(UITouchSet touches, double timestamp) : touches_(std::move(touches)), timestamp_(timestamp) {}

    EventType type() const { return EventType::touches; }
    double timestamp() const { return timestamp_; }
    const UITouchSet& allTouches() const { return touches_; }
    // The touches whose hit view is the given view.
    UITouchSet touches(const UIView* view) const;

private:
    UITouchSet touches_;
    double timestamp_;
};

// Routes touch events from a root view: hit-tests new touches, gives every touch to
// the gesture recognisers of its view and ancestors first, then to the view itself
// (or cancels it there once a recogniser that cancels touches has recognised).
class UITouchDispatcher {
public:
    static void send(UIView& root, const UIEvent& event);
};
