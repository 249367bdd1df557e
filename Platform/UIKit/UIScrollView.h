#pragma once
// A view whose bounds origin is the content offset. Its own pan recogniser scrolls
// (disabled with isScrollEnabled); its pinch recogniser zooms the delegate's
// viewForZooming between the minimum and maximum zoom scales and pans with the
// fingers' midpoint.

#include <memory>

#include "Platform/UIKit/UIView.h"

class CADisplayLink;
class UIScrollView;
class UIPanGestureRecognizer;
class UIPinchGestureRecognizer;

class UIScrollViewDelegate {
public:
    virtual ~UIScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(UIScrollView& /*scrollView*/) {}
    virtual void scrollViewWillBeginDragging(UIScrollView& /*scrollView*/) {}
    virtual void scrollViewDidEndDragging(UIScrollView& /*scrollView*/, bool /*willDecelerate*/) {}
    virtual void scrollViewDidEndDecelerating(UIScrollView& /*scrollView*/) {}
    virtual void scrollViewDidEndScrollingAnimation(UIScrollView& /*scrollView*/) {}
    virtual std::shared_ptr<UIView> viewForZooming(UIScrollView& /*scrollView*/) { return nullptr; }
    virtual void scrollViewWillBeginZooming(UIScrollView& /*scrollView*/, UIView* /*view*/) {}
    virtual void scrollViewDidZoom(UIScrollView& /*scrollView*/) {}
    virtual void scrollViewDidEndZooming(UIScrollView& /*scrollView*/, UIView* /*view*/, CGFloat /*scale*/) {}
};

class UIScrollView : public UIView {
public:
    UIScrollView() : UIScrollView(CGRect{}) {}
    explicit UIScrollView(const CGRect& frame);
    ~UIScrollView() override;

    std::weak_ptr<UIScrollViewDelegate> scrollDelegate;
    void setDelegate(const std::shared_ptr<UIScrollViewDelegate>& delegate) { scrollDelegate = delegate; }

    CGSize contentSize() const { return contentSize_; }
    void setContentSize(const CGSize& size);
    CGPoint contentOffset() const { return bounds().origin; }
    // Moves at once, ending any animated move under way.
    void setContentOffset(const CGPoint& offset);
    // Animated: the offset travels there on the run loop's clock, telling the delegate it
    // scrolled at each frame and that the animation ended once it has arrived.
    void setContentOffset(const CGPoint& offset, bool animated);
    UIEdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(const UIEdgeInsets& inset);
    void scrollRectToVisible(const CGRect& rect, bool animated);

    CGFloat minimumZoomScale = 1;
    CGFloat maximumZoomScale = 1;
    CGFloat zoomScale() const { return zoomScale_; }
    // Clamped to the limits; tells the delegate it zoomed (and, when animated, that
    // zooming began and, on the clock, ended).
    void setZoomScale(CGFloat scale, bool animated = false);
    // Zooms so that rect (in the zoomed view's space) fills the bounds.
    void zoomTo(const CGRect& rect, bool animated);
    bool isZooming() const { return zooming_; }
    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return decelerating_; }

    bool isScrollEnabled() const;
    void setScrollEnabled(bool enabled);
    bool isPagingEnabled = false;
    bool bounces = true;
    bool bouncesZoom = true;
    bool alwaysBounceVertical = false;
    bool alwaysBounceHorizontal = false;
    bool showsHorizontalScrollIndicator = true;
    bool showsVerticalScrollIndicator = true;
    bool scrollsToTop = true;
    bool delaysContentTouches = true;
    CGFloat decelerationRate = 0.998;

    const std::shared_ptr<UIPanGestureRecognizer>& panGestureRecognizer() const { return pan_; }
    const std::shared_ptr<UIPinchGestureRecognizer>& pinchGestureRecognizer() const { return pinch_; }

    // The offsets the content may take (insets included).
    CGPoint minimumContentOffset() const;
    CGPoint maximumContentOffset() const;

private:
    void installRecognizers();
    void handlePan(UIPanGestureRecognizer& pan);
    void handlePinch(UIPinchGestureRecognizer& pinch);
    // Where a drag released at this velocity comes to rest (paged or projected).
    CGPoint restingOffset(const CGPoint& velocity) const;
    void decelerate(const CGPoint& target);
    void moveContentOffset(const CGPoint& offset);
    void stepOffsetAnimation();
    void stopOffsetAnimation();
    void applyZoom(CGFloat scale);
    CGPoint clampOffset(CGPoint offset) const;
    // The offset clamped and put on whole points, inside the range where it has room for that.
    CGPoint clampToWholePoints(CGPoint offset) const;
    std::shared_ptr<UIView> zoomingView();

    CGSize contentSize_;
    UIEdgeInsets contentInset_;
    CGFloat zoomScale_ = 1;
    CGFloat pinchStartScale_ = 1;
    CGPoint pinchContentPoint_;
    CGPoint panStartOffset_;
    bool zooming_ = false;
    bool dragging_ = false;
    bool decelerating_ = false;
    // The animated move under way, if any.
    std::shared_ptr<CADisplayLink> offsetLink_;
    CGPoint offsetFrom_;
    CGPoint offsetTo_;
    double offsetStart_ = 0;
    std::shared_ptr<UIPanGestureRecognizer> pan_;
    std::shared_ptr<UIPinchGestureRecognizer> pinch_;
    std::shared_ptr<class UIGestureRecognizerDelegate> ownRecognizers_;
};
