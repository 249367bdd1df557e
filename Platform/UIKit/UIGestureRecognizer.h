#pragma once
// Gesture recognisers with the platform's state machine: possible, then began/changed/
// ended for continuous gestures or straight to recognised (ended) for discrete ones,
// or failed/cancelled. Two recognisers watching the same touches exclude each other
// unless a delegate allows them to recognise simultaneously.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/UIKit/UIResponder.h"

class UIView;
class UIEvent;
class UITouch;
class UIGestureRecognizer;

enum class UIGestureRecognizerState { possible, began, changed, ended, cancelled, failed, recognized = ended };

class UIGestureRecognizerDelegate {
public:
    virtual ~UIGestureRecognizerDelegate() = default;
    virtual bool gestureRecognizerShouldBegin(UIGestureRecognizer& /*recognizer*/) { return true; }
    virtual bool gestureRecognizer(UIGestureRecognizer& /*recognizer*/,
                                   UIGestureRecognizer& /*shouldRecognizeSimultaneouslyWith*/) {
        return false;
    }
    virtual bool gestureRecognizerShouldReceive(UIGestureRecognizer& /*recognizer*/, const UITouch& /*touch*/) {
        return true;
    }
};

class UIGestureRecognizer : public std::enable_shared_from_this<UIGestureRecognizer> {
public:
    using Action = std::function<void(UIGestureRecognizer&)>;

    explicit UIGestureRecognizer(Action action = {});
    virtual ~UIGestureRecognizer();

    void addTarget(Action action);
    void removeAllTargets() { actions_.clear(); }

    UIGestureRecognizerState state() const { return state_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    std::shared_ptr<UIView> view() const;
    UIView* viewPointer() const { return view_; }
    std::weak_ptr<UIGestureRecognizerDelegate> delegate;
    bool cancelsTouchesInView = true;
    bool delaysTouchesBegan = false;
    bool delaysTouchesEnded = true;
    std::string name;

    // The touches it currently watches (lifted ones are dropped).
    std::size_t numberOfTouches() const;
    // The centroid of its touches in a view's space (null: the root's space).
    virtual CGPoint location(const UIView* view) const;
    CGPoint location(std::size_t touchIndex, const UIView* view) const;

    // True when either side's delegate lets the two recognise together.
    bool allowsSimultaneous(UIGestureRecognizer& other);

    // Dispatcher's side.
    void setView(UIView* view) { view_ = view; }  // the view clears it when it goes
    void receiveBegan(const UITouchSet& touches, const UIEvent& event);
    void receiveMoved(const UITouchSet& touches, const UIEvent& event);
    void receiveEnded(const UITouchSet& touches, const UIEvent& event);
    void receiveCancelled(const UITouchSet& touches, const UIEvent& event);
    // Back to possible once its gesture is over; true when it was reset.
    bool resetIfFinished();
    bool isTracking(const UITouch* touch) const;
    bool isActive() const {
        return state_ == UIGestureRecognizerState::began || state_ == UIGestureRecognizerState::changed;
    }

protected:
    // Subclasses watch touches here and move the state.
    virtual void touchesBegan(const UITouchSet& /*touches*/, const UIEvent& /*event*/) {}
    virtual void touchesMoved(const UITouchSet& /*touches*/, const UIEvent& /*event*/) {}
    virtual void touchesEnded(const UITouchSet& /*touches*/, const UIEvent& /*event*/) {}
    virtual void touchesCancelled(const UITouchSet& touches, const UIEvent& event);
    virtual void reset() {}

    void setState(UIGestureRecognizerState state);
    // Stops watching a touch for good: it neither counts nor reaches this recogniser again.
    void ignore(const std::shared_ptr<UITouch>& touch);
    // Touches currently down (those being lifted in this event included).
    const UITouchSet& trackedTouches() const { return touches_; }
    static CGPoint centroid(const UITouchSet& touches);
    // Root-space vector expressed in a view's space.
    static CGPoint vectorIn(const CGPoint& rootVector, const UIView* view, const UITouchSet& touches);

private:
    bool mayBegin();
    void cancelTouchesInView();
    void dropFinishedTouches();

    std::vector<Action> actions_;
    UIView* view_ = nullptr;
    UITouchSet touches_;
    UIGestureRecognizerState state_ = UIGestureRecognizerState::possible;
    bool enabled_ = true;
};
