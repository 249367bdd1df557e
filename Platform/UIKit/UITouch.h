#pragma once
// One finger on the screen. The event source (the window host or a test) creates it
// at a point of the root view and moves it; the dispatcher fills in the view it hit
// and the gesture recognisers that watch it.

#include <memory>
#include <vector>

#include "Platform/CoreGraphics/CGGeometry.h"

class UIView;
class UIGestureRecognizer;

enum class UITouchPhase { began, moved, stationary, ended, cancelled };

class UITouch {
public:
    // A new touch at a point of the root view's bounds space (usually the window).
    UITouch(const std::shared_ptr<UIView>& root, CGPoint point, double timestamp);

    // Moves the touch and sets its phase (the event source's side).
    void update(CGPoint point, UITouchPhase phase, double timestamp);
    void setPhase(UITouchPhase phase) { phase_ = phase; }

    UITouchPhase phase() const { return phase_; }
    double timestamp() const { return timestamp_; }
    int tapCount = 1;

    // Location in the bounds space of a view (null: the root's space).
    CGPoint location(const UIView* view) const;
    CGPoint previousLocation(const UIView* view) const;
    CGPoint locationInRoot() const { return point_; }

    std::shared_ptr<UIView> view() const { return view_.lock(); }
    std::shared_ptr<UIView> window() const { return root_.lock(); }
    std::vector<std::shared_ptr<UIGestureRecognizer>> gestureRecognizers() const;

    // Dispatcher's bookkeeping.
    void setView(const std::shared_ptr<UIView>& view) { view_ = view; }
    void setGestureRecognizers(const std::vector<std::shared_ptr<UIGestureRecognizer>>& recognizers);
    bool cancelledForView = false;
    bool isFinished() const { return phase_ == UITouchPhase::ended || phase_ == UITouchPhase::cancelled; }

private:
    CGPoint convert(CGPoint point, const UIView* view) const;

    std::weak_ptr<UIView> root_;
    std::weak_ptr<UIView> view_;
    std::vector<std::weak_ptr<UIGestureRecognizer>> recognizers_;
    CGPoint point_;
    CGPoint previous_;
    double timestamp_;
    UITouchPhase phase_ = UITouchPhase::began;
};
