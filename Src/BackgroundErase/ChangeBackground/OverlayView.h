#pragma once
// The layer that shows the person cut-out over the background; moved, scaled and turned
// through its centre and transform.

#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIView.h"

class UIImageView;

class OverlayView : public UIView {
public:
    explicit OverlayView(const CGRect& frame);

    std::weak_ptr<UIView> containerView;
    std::weak_ptr<UIImageView> imageView;
    std::weak_ptr<UIImageView> expandView;
    UIImageRef image;

    virtual void setImage(const UIImageRef& picture);
    virtual void loadViewFromNib();
    virtual void setupViews() {}
};
