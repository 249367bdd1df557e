#include "Platform/UIKit/UIScrollView.h"

#include <algorithm>
#include <cmath>

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/QuartzCore/CAAnimation.h"
#include "Platform/QuartzCore/CADamage.h"
#include "Platform/QuartzCore/CADisplayLink.h"
#include "Platform/UIKit/UIPanGestureRecognizer.h"
#include "Platform/UIKit/UIPinchGestureRecognizer.h"

namespace {

// Release speed (points per second) above which a drag coasts or turns the page.
constexpr CGFloat flickSpeed = 300;
constexpr double decelerationDuration = 0.3;
constexpr double zoomAnimationDuration = 0.3;
constexpr double offsetAnimationDuration = 0.3;

// The scroll view's own pan and pinch work together, as on the platform.
class OwnRecognizers : public UIGestureRecognizerDelegate {
public:
    OwnRecognizers(UIGestureRecognizer* a, UIGestureRecognizer* b) : a_(a), b_(b) {}
    bool gestureRecognizer(UIGestureRecognizer& r, UIGestureRecognizer& other) override {
        return (&r == a_ && &other == b_) || (&r == b_ && &other == a_);
    }

private:
    UIGestureRecognizer* a_;
    UIGestureRecognizer* b_;
};
}  // namespace

UIScrollView::UIScrollView(const CGRect& frame) : UIView(frame) {
    setClipsToBounds(true);
    // Scrolling moves the drawn content: the window host may move its pixels instead of drawing them.
    CADamage::setMovesWithBounds(*layer(), true);
    installRecognizers();
}

UIScrollView::~UIScrollView() { stopOffsetAnimation(); }

// The recognisers act only through this view's touches, so they may hold `this`.
void UIScrollView::installRecognizers() {
    pan_ = std::make_shared<UIPanGestureRecognizer>([this](UIGestureRecognizer& g) {
        handlePan(static_cast<UIPanGestureRecognizer&>(g));
    });
    pinch_ = std::make_shared<UIPinchGestureRecognizer>([this](UIGestureRecognizer& g) {
        handlePinch(static_cast<UIPinchGestureRecognizer&>(g));
    });
    ownRecognizers_ = std::make_shared<OwnRecognizers>(pan_.get(), pinch_.get());
    pan_->delegate = ownRecognizers_;
    pinch_->delegate = ownRecognizers_;
    addGestureRecognizer(pan_);
    addGestureRecognizer(pinch_);
}

bool UIScrollView::isScrollEnabled() const { return pan_->isEnabled(); }

void UIScrollView::setScrollEnabled(bool enabled) { pan_->setEnabled(enabled); }

void UIScrollView::setContentSize(const CGSize& size) { contentSize_ = size; }

void UIScrollView::setContentInset(const UIEdgeInsets& inset) { contentInset_ = inset; }

CGPoint UIScrollView::minimumContentOffset() const { return {-contentInset_.left, -contentInset_.top}; }

CGPoint UIScrollView::maximumContentOffset() const {
    CGSize b = bounds().size;
    CGPoint lo = minimumContentOffset();
    return {std::max(lo.x, contentSize_.width + contentInset_.right - b.width),
            std::max(lo.y, contentSize_.height + contentInset_.bottom - b.height)};
}

CGPoint UIScrollView::clampOffset(CGPoint offset) const {
    CGPoint lo = minimumContentOffset(), hi = maximumContentOffset();
    return {std::clamp(offset.x, lo.x, hi.x), std::clamp(offset.y, lo.y, hi.y)};
}

CGPoint UIScrollView::clampToWholePoints(CGPoint offset) const {
    const CGPoint lo = minimumContentOffset(), hi = maximumContentOffset();
    auto snap = [](CGFloat at, CGFloat low, CGFloat high) {
        const CGFloat whole = std::clamp(std::round(at), std::ceil(low), std::floor(high));
        return std::ceil(low) <= std::floor(high) ? whole : std::clamp(at, low, high);
    };
    return {snap(offset.x, lo.x, hi.x), snap(offset.y, lo.y, hi.y)};
}

void UIScrollView::setContentOffset(const CGPoint& offset) {
    stopOffsetAnimation();
    moveContentOffset(offset);
}

void UIScrollView::moveContentOffset(const CGPoint& offset) {
    CGRect b = bounds();
    if (b.origin == offset) return;
    b.origin = offset;
    setBounds(b);
    if (auto d = scrollDelegate.lock()) d->scrollViewDidScroll(*this);
}

void UIScrollView::setContentOffset(const CGPoint& offset, bool animated) {
    std::weak_ptr<UIScrollView> weak = std::static_pointer_cast<UIScrollView>(sharedOrNull());
    // Already there, nothing moves and nothing is told; a view nobody holds has no frames to wait for.
    if (!animated || offset == contentOffset() || weak.expired()) {
        setContentOffset(offset);
        return;
    }
    stopOffsetAnimation();
    offsetFrom_ = contentOffset();
    offsetTo_ = offset;
    offsetStart_ = RunLoop::main().now();
    // The offset itself moves frame by frame, so that cells come into view along the way.
    offsetLink_ = CADisplayLink::create([weak](CADisplayLink&) {
        if (auto self = weak.lock()) self->stepOffsetAnimation();
    });
    offsetLink_->addToRunLoop();
}

void UIScrollView::stepOffsetAnimation() {
    const auto link = offsetLink_;
    const double fraction = (RunLoop::main().now() - offsetStart_) / offsetAnimationDuration;
    const double progress = CAMediaTimingProgress(CAMediaTimingFunctionName::easeInEaseOut, fraction);
    const bool arrived = fraction >= 1;
    moveContentOffset(arrived ? offsetTo_
                              : CGPoint{offsetFrom_.x + (offsetTo_.x - offsetFrom_.x) * progress,
                                        offsetFrom_.y + (offsetTo_.y - offsetFrom_.y) * progress});
    // The delegate may have moved the content itself, which ends this animation untold.
    if (!arrived || offsetLink_ != link) return;
    stopOffsetAnimation();
    if (auto d = scrollDelegate.lock()) d->scrollViewDidEndScrollingAnimation(*this);
}

void UIScrollView::stopOffsetAnimation() {
    if (!offsetLink_) return;
    auto link = std::move(offsetLink_);
    offsetLink_.reset();
    link->invalidate();
}

void UIScrollView::scrollRectToVisible(const CGRect& rect, bool animated) {
    CGRect b = bounds();
    CGPoint o = b.origin;
    if (rect.minX() < o.x) o.x = rect.minX();
    else if (rect.maxX() > o.x + b.width()) o.x = rect.maxX() - b.width();
    if (rect.minY() < o.y) o.y = rect.minY();
    else if (rect.maxY() > o.y + b.height()) o.y = rect.maxY() - b.height();
    setContentOffset(clampOffset(o), animated);
}

std::shared_ptr<UIView> UIScrollView::zoomingView() {
    auto d = scrollDelegate.lock();
    return d ? d->viewForZooming(*this) : nullptr;
}

// Scales the zooming view about its top left corner; the offset stays within its range.
void UIScrollView::applyZoom(CGFloat scale) {
    auto view = zoomingView();
    if (!view) return;
    zoomScale_ = std::clamp(scale, minimumZoomScale, std::max(minimumZoomScale, maximumZoomScale));
    view->setTransform(CGAffineTransform::scale(zoomScale_, zoomScale_));
    CGRect scaled = view->frame();
    view->setCenter({view->center().x - scaled.origin.x, view->center().y - scaled.origin.y});
    setContentSize(view->frame().size);
    setContentOffset(clampOffset(contentOffset()));
    if (auto d = scrollDelegate.lock()) d->scrollViewDidZoom(*this);
}

void UIScrollView::setZoomScale(CGFloat scale, bool animated) {
    auto view = zoomingView();
    if (!view) return;
    if (!animated) {
        applyZoom(scale);
        return;
    }
    // An animated zoom is told like a gesture: begin, zoom, end when the animation ends.
    if (auto d = scrollDelegate.lock()) d->scrollViewWillBeginZooming(*this, view.get());
    UIView::animate(zoomAnimationDuration, [&] { applyZoom(scale); });
    std::weak_ptr<UIScrollView> weak = std::static_pointer_cast<UIScrollView>(sharedOrNull());
    std::weak_ptr<UIView> zoomed = view;
    RunLoop::main().schedule(zoomAnimationDuration, [weak, zoomed] {
        auto self = weak.lock();
        auto target = zoomed.lock();
        if (!self || !target) return;
        if (auto d = self->scrollDelegate.lock()) d->scrollViewDidEndZooming(*self, target.get(), self->zoomScale_);
    });
}

void UIScrollView::zoomTo(const CGRect& rect, bool animated) {
    CGSize b = bounds().size;
    if (rect.isEmpty() || b.width <= 0 || b.height <= 0) return;
    // The rectangle is in the zooming view's own (unscaled) space.
    CGFloat scale = std::min(b.width / rect.width(), b.height / rect.height());
    setZoomScale(scale, animated);
    CGFloat s = zoomScale_;
    setContentOffset(clampOffset({rect.midX() * s - b.width / 2, rect.midY() * s - b.height / 2}));
}

void UIScrollView::handlePan(UIPanGestureRecognizer& pan) {
    auto d = scrollDelegate.lock();
    switch (pan.state()) {
    case UIGestureRecognizerState::began:
        dragging_ = true;
        decelerating_ = false;
        panStartOffset_ = contentOffset();
        if (d) d->scrollViewWillBeginDragging(*this);
        [[fallthrough]];
    case UIGestureRecognizerState::changed: {
        // A finger moves the content by whole points, as it moves by whole pixels on the platform:
        // drawn content then moves without being drawn again.
        CGPoint t = pan.translation(this);
        setContentOffset(clampToWholePoints({panStartOffset_.x - t.x, panStartOffset_.y - t.y}));
        break;
    }
    case UIGestureRecognizerState::ended:
    case UIGestureRecognizerState::cancelled: {
        dragging_ = false;
        CGPoint target = pan.state() == UIGestureRecognizerState::ended ? restingOffset(pan.velocity(this)) : contentOffset();
        bool willDecelerate = target != contentOffset();
        if (d) d->scrollViewDidEndDragging(*this, willDecelerate);
        if (willDecelerate) decelerate(target);
        break;
    }
    default: break;
    }
}

CGPoint UIScrollView::restingOffset(const CGPoint& velocity) const {
    CGPoint offset = contentOffset();
    CGSize page = bounds().size;
    if (isPagingEnabled) {
        // A flick goes on to the next page in its direction; a slow release settles on the nearest.
        auto snap = [](CGFloat at, CGFloat length, CGFloat speed) {
            if (length <= 0) return at;
            CGFloat pages = at / length;
            if (speed < -flickSpeed) return std::ceil(pages) * length;
            if (speed > flickSpeed) return std::floor(pages) * length;
            return std::round(pages) * length;
        };
        return clampOffset({snap(offset.x, page.width, velocity.x), snap(offset.y, page.height, velocity.y)});
    }
    if (std::hypot(velocity.x, velocity.y) < flickSpeed) return offset;
    // The distance the content coasts at this deceleration rate (per millisecond).
    CGFloat coast = decelerationRate / (1 - decelerationRate) / 1000;
    return clampToWholePoints({offset.x - velocity.x * coast, offset.y - velocity.y * coast});
}

void UIScrollView::decelerate(const CGPoint& target) {
    decelerating_ = true;
    UIView::animate(decelerationDuration, [&] { setContentOffset(target); });
    std::weak_ptr<UIScrollView> weak = std::static_pointer_cast<UIScrollView>(sharedOrNull());
    RunLoop::main().schedule(decelerationDuration, [weak] {
        auto self = weak.lock();
        if (!self || !self->decelerating_) return;
        self->decelerating_ = false;
        if (auto d = self->scrollDelegate.lock()) d->scrollViewDidEndDecelerating(*self);
    });
}

void UIScrollView::handlePinch(UIPinchGestureRecognizer& pinch) {
    auto view = zoomingView();
    if (!view) return;
    CGPoint anchor = pinch.location(this);
    anchor = {anchor.x - contentOffset().x, anchor.y - contentOffset().y};
    switch (pinch.state()) {
    case UIGestureRecognizerState::began:
        zooming_ = true;
        pinchStartScale_ = zoomScale_;
        // The content point under the fingers' midpoint, in unzoomed units: it stays under the
        // midpoint while the fingers move, so a pinch pans as well as zooms.
        pinchContentPoint_ = {(contentOffset().x + anchor.x) / zoomScale_, (contentOffset().y + anchor.y) / zoomScale_};
        if (auto d = scrollDelegate.lock()) d->scrollViewWillBeginZooming(*this, view.get());
        [[fallthrough]];
    case UIGestureRecognizerState::changed:
        applyZoom(pinchStartScale_ * pinch.scale());
        // After the delegate has seen the zoom: it may have capped the scale or changed the insets.
        setContentOffset(clampOffset({pinchContentPoint_.x * zoomScale_ - anchor.x,
                                      pinchContentPoint_.y * zoomScale_ - anchor.y}));
        break;
    case UIGestureRecognizerState::ended:
    case UIGestureRecognizerState::cancelled:
        zooming_ = false;
        if (auto d = scrollDelegate.lock()) d->scrollViewDidEndZooming(*this, view.get(), zoomScale_);
        break;
    default: break;
    }
}
