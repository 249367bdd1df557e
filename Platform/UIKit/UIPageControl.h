#pragma once
// A row of page dots; a tap on the left or right half moves one page and sends
// value changed.

#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIControl.h"

class UIPageControl : public UIControl {
public:
    UIPageControl() : UIPageControl(CGRect{}) {}
    explicit UIPageControl(const CGRect& frame);

    int numberOfPages() const { return pages_; }
    void setNumberOfPages(int pages);
    int currentPage() const { return current_; }
    void setCurrentPage(int page);
    bool hidesForSinglePage = false;
    UIColorRef pageIndicatorTintColor;         // null: translucent white
    UIColorRef currentPageIndicatorTintColor;  // null: white

    void endTracking(const UITouch* touch, const UIEvent* event) override;
    void draw(const CGRect& rect) override;
    CGSize sizeThatFits(const CGSize& size) const override;

private:
    int pages_ = 0;
    int current_ = 0;
};
