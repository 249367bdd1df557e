#pragma once
// A zooming container for a canvas: the content view has the picture's size, fits the view at
// the smallest zoom, zooms up to 6 and stays centred while smaller than the view. It can lay a
// comparison picture over the canvas.

#include <memory>
#include <optional>

#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UIView.h"

class CanvasContainerView : public UIView, public UIScrollViewDelegate {
public:
    CanvasContainerView() : CanvasContainerView(CGRect{}) {}
    explicit CanvasContainerView(const CGRect& frame) : UIView(frame) {}

    std::shared_ptr<UIScrollView> scrollView;
    std::shared_ptr<UIView> containerView;
    std::optional<CGSize> canvasSize;
    bool isUIInitialized = false;
    std::weak_ptr<UIImageView> compareImageView;

    // Builds the scroll view and the content view; needs canvasSize.
    virtual void setupUI();
    // The picture shown while comparing; here the "AppIcon" picture.
    virtual UIImageRef compareImage();
    virtual void showCompareImage(bool show);

    void updateZoomScales(const CGSize& size);
    void centerContent();

    void layoutSubviews() override;
    std::shared_ptr<UIView> viewForZooming(UIScrollView& scrollView) override;
    void scrollViewDidZoom(UIScrollView& scrollView) override;
};
