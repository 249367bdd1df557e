/*
 * Draws a spinner in twelve steps, as spokes or as an open ring, and moves it with a chain of
 * timers on the main run loop. startAnimating() schedules the first tick; each tick advances the
 * phase, asks for a redraw and schedules the next, until stopAnimating() or the destructor cancels
 * the pending one. The phase is kept over a stop, so a restart goes on from the same position.
 */
#include "Platform/UIKit/UIActivityIndicatorView.h"

#include <algorithm>
#include <cmath>

#include "Platform/UIKit/UIGraphics.h"

namespace {
constexpr int spokes = 12;
constexpr double step = 1.0 / spokes;  // one turn per second
}  // namespace

UIActivityIndicatorView::UIActivityIndicatorView(UIActivityIndicatorViewStyle style)
    : UIView(CGRect{}), style(style) {
    isOpaque = false;
    setUserInteractionEnabled(false);
    // The size depends on the style through sizeThatFits(), so the style has to be set by now, as
    // the initializer list does.
    sizeToFit();
    setHidden(true);
}

// Delegates to the medium style; the given frame then replaces the fitted 20 by 20 size.
UIActivityIndicatorView::UIActivityIndicatorView(const CGRect& frame) : UIActivityIndicatorView() {
    setFrame(frame);
}

UIActivityIndicatorView::~UIActivityIndicatorView() {
    if (timer_ != 0) RunLoop::main().cancel(timer_);
}

void UIActivityIndicatorView::setHidesWhenStopped(bool hides) {
    hidesWhenStopped_ = hides;
    // While the spinner runs only the flag changes, and stopAnimating() applies it later.
    if (!animating_) setHidden(hides);
}

void UIActivityIndicatorView::startAnimating() {
    // A second start would begin a second chain of ticks, and timer_ can remember just one of them
    // for cancelling.
    if (animating_) return;
    animating_ = true;
    setHidden(false);
    timer_ = RunLoop::main().schedule(step, [this] { tick(); });
}

void UIActivityIndicatorView::stopAnimating() {
    if (!animating_) return;
    animating_ = false;
    if (timer_ != 0) RunLoop::main().cancel(timer_);
    // Zero stands for "no timer", which the destructor checks.
    timer_ = 0;
    if (hidesWhenStopped_) setHidden(true);
}

// The destructor cancels the timer, so it may hold `this`.
void UIActivityIndicatorView::tick() {
    phase_ = (phase_ + 1) % spokes;
    setNeedsDisplay();
    timer_ = RunLoop::main().schedule(step, [this] { tick(); });
}

void UIActivityIndicatorView::draw(const CGRect& /*rect*/) {
    auto context = UIGraphicsGetCurrentContext();
    if (!context) return;
    bool white = style == UIActivityIndicatorViewStyle::white || style == UIActivityIndicatorViewStyle::whiteLarge;
    auto tint = color ? color : (white ? UIColor::white() : UIColor::gray());
    if (style == UIActivityIndicatorViewStyle::ringClipRotate) {
        drawRing(*context, tint);
    } else {
        drawSpokes(*context, tint);
    }
}

void UIActivityIndicatorView::drawSpokes(CGContext& context, const UIColorRef& tint) const {
    CGRect b = bounds();
    CGFloat radius = std::min(b.width(), b.height()) / 2;
    context.setLineWidth(std::max<CGFloat>(2, radius / 5));
    context.setLineCap(CGLineCap::round);
    for (int i = 0; i < spokes; ++i) {
        double angle = 2 * M_PI * i / spokes - M_PI / 2;
        // Adding the spoke count keeps the remainder from going negative. At phase 2, spoke 2 has
        // age 0 and full alpha, spoke 1 has age 1, and spoke 3 has age 11, with 1 - 0.7 * 11 / 12,
        // about 0.36 of the alpha.
        int age = (phase_ - i + spokes) % spokes;  // 0: the brightest spoke
        context.setStrokeColor(tint->cgColor().copy(tint->alpha() * (1.0 - 0.7 * age / spokes)));
        CGPoint inner{b.midX() + std::cos(angle) * radius * 0.45, b.midY() + std::sin(angle) * radius * 0.45};
        CGPoint outer{b.midX() + std::cos(angle) * radius * 0.9, b.midY() + std::sin(angle) * radius * 0.9};
        context.strokeLineSegments({inner, outer});
    }
}

// Three quarters of a circle whose gap moves on by a twelfth of a turn each tick.
void UIActivityIndicatorView::drawRing(CGContext& context, const UIColorRef& tint) const {
    CGRect b = bounds();
    CGFloat lineWidth = std::max<CGFloat>(2, std::min(b.width(), b.height()) / 12);
    // The inset of a whole line width keeps the stroke, half of which lies outside the radius,
    // within the bounds. For a side of 37 the line is about 3.1 wide and the radius about 15.4; a
    // side of 4 or less leaves no radius and draws nothing.
    CGFloat radius = std::min(b.width(), b.height()) / 2 - lineWidth;
    if (radius <= 0) return;
    const double start = 2 * M_PI * phase_ / spokes - M_PI / 2;
    context.setLineWidth(lineWidth);
    context.setLineCap(CGLineCap::round);
    context.setStrokeColor(tint->cgColor().copy(tint->alpha()));
    context.beginPath();
    context.addArc(CGPoint{b.midX(), b.midY()}, radius, start, start + 1.5 * M_PI, false);
    context.strokePath();
}

CGSize UIActivityIndicatorView::sizeThatFits(const CGSize& /*size*/) const {
    bool large = style == UIActivityIndicatorViewStyle::large || style == UIActivityIndicatorViewStyle::whiteLarge ||
                 style == UIActivityIndicatorViewStyle::ringClipRotate;
    return large ? CGSize{37, 37} : CGSize{20, 20};
}
