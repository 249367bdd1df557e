#pragma once
// The responder chain: touches a view does not handle travel to its next responder
// (its superview, or the controller that owns it).

#include <memory>
#include <vector>

class UITouch;
class UIEvent;

// Touches of one event, in the order they started.
using UITouchSet = std::vector<std::shared_ptr<UITouch>>;

class UIResponder : public std::enable_shared_from_this<UIResponder> {
public:
    virtual ~UIResponder() = default;

    virtual std::shared_ptr<UIResponder> next() const { return nullptr; }

    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;

    // Default bodies pass the touches up the chain.
    virtual void touchesBegan(const UITouchSet& touches, const UIEvent* event);
    virtual void touchesMoved(const UITouchSet& touches, const UIEvent* event);
    virtual void touchesEnded(const UITouchSet& touches, const UIEvent* event);
    virtual void touchesCancelled(const UITouchSet& touches, const UIEvent* event);
};
