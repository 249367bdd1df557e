/*
 * Draws a centred row of page dots and turns a tap into a step of one page. Both setters clamp the
 * index to 0 up to pages - 1, or to 0 when there are no pages, and request a redraw.
 */
#include "Platform/UIKit/UIPageControl.h"

#include <algorithm>

#include "Platform/UIKit/UIGraphics.h"
#include "Platform/UIKit/UITouch.h"

namespace {
constexpr CGFloat dot = 7;
constexpr CGFloat pitch = 16;
}  // namespace

UIPageControl::UIPageControl(const CGRect& frame) : UIControl(frame) { isOpaque = false; }

void UIPageControl::setNumberOfPages(int pages) {
    pages_ = std::max(0, pages);
    // Going from 5 pages to 3 while on index 4 leaves index 2.
    current_ = std::clamp(current_, 0, std::max(0, pages_ - 1));
    setNeedsDisplay();
}

void UIPageControl::setCurrentPage(int page) {
    current_ = std::clamp(page, 0, std::max(0, pages_ - 1));
    setNeedsDisplay();
}

void UIPageControl::endTracking(const UITouch* touch, const UIEvent* /*event*/) {
    if (!touch || !isTouchInside() || pages_ < 2) return;
    int old = current_;
    setCurrentPage(current_ + (touch->location(this).x < bounds().midX() ? -1 : 1));
    // A tap past either end is clamped to the same page and sends nothing.
    if (current_ != old) sendActions(UIControlEventValueChanged);
}

void UIPageControl::draw(const CGRect& /*rect*/) {
    auto context = UIGraphicsGetCurrentContext();
    if (!context || pages_ == 0 || (hidesForSinglePage && pages_ == 1)) return;
    CGRect b = bounds();
    // The pitch runs from dot to dot, so three dots span 2 * 16 + 7 = 39 points.
    CGFloat width = (pages_ - 1) * pitch + dot;
    CGFloat x = b.midX() - width / 2;
    auto other = pageIndicatorTintColor ? pageIndicatorTintColor : UIColor::white(1, 0.3);
    auto current = currentPageIndicatorTintColor ? currentPageIndicatorTintColor : UIColor::white();
    for (int page = 0; page < pages_; ++page) {
        context->setFillColor((page == current_ ? current : other)->cgColor());
        context->fillEllipse({x + page * pitch, b.midY() - dot / 2, dot, dot});
    }
}

CGSize UIPageControl::sizeThatFits(const CGSize& /*size*/) const {
    // One pitch of margin on each side: three pages give 39 + 32 = 71 points.
    return {pages_ > 0 ? (pages_ - 1) * pitch + dot + 2 * pitch : 0, 26};
}
