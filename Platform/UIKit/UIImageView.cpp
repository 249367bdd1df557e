/*
 * Draws one picture, either the one set or the current animation frame, in the rectangle its
 * content mode gives. That arithmetic is a static function, so code without a view can use it, as
 * the thumbnail loader does for its square crop. Animation is a chain of timers on the main run
 * loop: showing a frame stores it, asks for a redraw and schedules the next one, until
 * stopAnimating or the repeat count ends the chain.
 */
#include "Platform/UIKit/UIImageView.h"

#include <algorithm>

UIImageView::UIImageView(const CGRect& frame) : UIView(frame) {
    setUserInteractionEnabled(false);
}

UIImageView::UIImageView(UIImageRef image) : UIImageView(CGRect{}) {
    if (image) setFrame({{0, 0}, image->size()});
    setImage(std::move(image));
}

UIImageView::~UIImageView() {
    if (timer_ != 0) RunLoop::main().cancel(timer_);
}

void UIImageView::setImage(UIImageRef image) {
    image_ = std::move(image);
    setNeedsDisplay();
}

CGSize UIImageView::intrinsicContentSize() const {
    // Without a picture, -1 in both directions says there is no natural size, as UIKit's "no
    // intrinsic metric" does.
    return image_ ? image_->size() : CGSize{-1, -1};
}

CGSize UIImageView::sizeThatFits(const CGSize& /*size*/) const {
    return image_ ? image_->size() : bounds().size;
}

CGRect UIImageView::placement(const CGRect& b, CGSize p, UIViewContentMode mode) {
    CGFloat x0 = b.minX(), y0 = b.minY(), bw = b.width(), bh = b.height();
    switch (mode) {
    case UIViewContentMode::scaleToFill:
    case UIViewContentMode::redraw: return b;
    case UIViewContentMode::scaleAspectFit:
    case UIViewContentMode::scaleAspectFill: {
        if (p.width <= 0 || p.height <= 0) return b;
        CGFloat sx = bw / p.width, sy = bh / p.height;
        // Fit takes the smaller scale so the whole picture shows, fill the larger so no part of
        // the bounds stays bare. A 400 × 200 picture in a 100 × 100 square has scales 0.25 and
        // 0.5: fit gives 100 × 50 at y 25, fill gives 200 × 100 at x -50, its sides outside the
        // square.
        CGFloat s = mode == UIViewContentMode::scaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
        return {x0 + (bw - p.width * s) / 2, y0 + (bh - p.height * s) / 2, p.width * s, p.height * s};
    }
    case UIViewContentMode::center: return {x0 + (bw - p.width) / 2, y0 + (bh - p.height) / 2, p.width, p.height};
    case UIViewContentMode::top: return {x0 + (bw - p.width) / 2, y0, p.width, p.height};
    case UIViewContentMode::bottom: return {x0 + (bw - p.width) / 2, y0 + bh - p.height, p.width, p.height};
    case UIViewContentMode::left: return {x0, y0 + (bh - p.height) / 2, p.width, p.height};
    case UIViewContentMode::right: return {x0 + bw - p.width, y0 + (bh - p.height) / 2, p.width, p.height};
    case UIViewContentMode::topLeft: return {x0, y0, p.width, p.height};
    case UIViewContentMode::topRight: return {x0 + bw - p.width, y0, p.width, p.height};
    case UIViewContentMode::bottomLeft: return {x0, y0 + bh - p.height, p.width, p.height};
    case UIViewContentMode::bottomRight: return {x0 + bw - p.width, y0 + bh - p.height, p.width, p.height};
    }
    return b;
}

void UIImageView::draw(const CGRect& /*rect*/) {
    const UIImageRef& picture = displayed();
    if (!picture) return;
    picture->draw(placement(bounds(), picture->size(), contentMode()));
}

void UIImageView::startAnimating() {
    if (animating_ || animationImages.empty()) return;
    animating_ = true;
    showFrame(0, 0);
}

void UIImageView::stopAnimating() {
    if (!animating_) return;
    animating_ = false;
    if (timer_ != 0) RunLoop::main().cancel(timer_);
    timer_ = 0;
    // With no frame held, displayed() goes back to the picture set by setImage.
    frameImage_.reset();
    setNeedsDisplay();
}

void UIImageView::showFrame(std::size_t index, int cycle) {
    // Running past the last picture ends a cycle. With three pictures and a repeat count of 2, the
    // first index 3 goes on at picture 0 as cycle 1, and the second makes cycle 2 and stops.
    if (index >= animationImages.size()) {
        index = 0;
        ++cycle;
        if (animationRepeatCount > 0 && cycle >= animationRepeatCount) {
            stopAnimating();
            return;
        }
    }
    frameImage_ = animationImages[index];
    setNeedsDisplay();
    // The duration covers a whole cycle: 2 seconds over four pictures is 0.5 each.
    double step = animationDuration > 0 ? animationDuration / animationImages.size() : 1.0 / 30;
    // The destructor cancels the timer, so it may hold `this`.
    timer_ = RunLoop::main().schedule(step, [this, index, cycle] {
        // The timer that fired is spent; showFrame stores the id of the next.
        timer_ = 0;
        if (animating_) showFrame(index + 1, cycle);
    });
}
