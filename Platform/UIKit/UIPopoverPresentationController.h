#pragma once
// The popover presentation: stores its anchor (a view and rectangle, or a bar item). On the
// phone a popover shows as a sheet, so the anchor is only kept.

#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/UIKit/UIPresentationController.h"

#include <memory>

class UIBarButtonItem;

class UIPopoverPresentationController : public UIPresentationController {
public:
    using UIPresentationController::UIPresentationController;

    std::shared_ptr<UIView> sourceView() const { return sourceView_.lock(); }
    void setSourceView(const std::shared_ptr<UIView>& view) { sourceView_ = view; }
    CGRect sourceRect() const { return sourceRect_; }
    void setSourceRect(const CGRect& rect) { sourceRect_ = rect; }
    std::shared_ptr<UIBarButtonItem> barButtonItem() const { return barButtonItem_; }
    void setBarButtonItem(std::shared_ptr<UIBarButtonItem> item) { barButtonItem_ = std::move(item); }

private:
    std::weak_ptr<UIView> sourceView_;
    CGRect sourceRect_;
    std::shared_ptr<UIBarButtonItem> barButtonItem_;
};
