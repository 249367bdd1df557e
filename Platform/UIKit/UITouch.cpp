/*
 * Stores a finger's current and previous point in the root view's space and converts them to
 * another view's space only when asked. The root, the hit view and the recognisers are held
 * weakly, so a touch keeps none of them alive.
 */
#include "Platform/UIKit/UITouch.h"

#include "Platform/UIKit/UIGestureRecognizer.h"
#include "Platform/UIKit/UIView.h"

UITouch::UITouch(const std::shared_ptr<UIView>& root, CGPoint point, double timestamp)
    : root_(root), point_(point), previous_(point), timestamp_(timestamp) {}

void UITouch::update(CGPoint point, UITouchPhase phase, double timestamp) {
    // Saved before point_ is overwritten, so previousLocation tells where the finger was until
    // this update.
    previous_ = point_;
    point_ = point;
    phase_ = phase;
    timestamp_ = timestamp;
}

CGPoint UITouch::convert(CGPoint point, const UIView* view) const {
    auto root = root_.lock();
    // Without a root there is nothing to convert from, so the point comes back in root space.
    if (!view || !root) return point;
    return view->convertFrom(point, root.get());
}

CGPoint UITouch::location(const UIView* view) const { return convert(point_, view); }
CGPoint UITouch::previousLocation(const UIView* view) const { return convert(previous_, view); }

std::vector<std::shared_ptr<UIGestureRecognizer>> UITouch::gestureRecognizers() const {
    std::vector<std::shared_ptr<UIGestureRecognizer>> result;
    for (auto& weak : recognizers_) {
        if (auto recognizer = weak.lock()) result.push_back(recognizer);
    }
    return result;
}

void UITouch::setGestureRecognizers(const std::vector<std::shared_ptr<UIGestureRecognizer>>& recognizers) {
    recognizers_.assign(recognizers.begin(), recognizers.end());
}
