#pragma once
// The portrait editor's canvas area: once it has the photo and a size, a fixed 1000 × 1000
// canvas fitted and centred in it, holding the compositing view; one-finger pans, pinches
// and rotations anywhere on the panel move the person. A gradient reported before the
// canvas exists is kept and handed over when it is made.

#include "Platform/UIKit/UIGestureRecognizer.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIView.h"

#include <memory>

class PortraitColorModel;
class PortraitEditingView;

class PortraitCanvasPanelView : public UIView, public UIScrollViewDelegate, public UIGestureRecognizerDelegate {
public:
    explicit PortraitCanvasPanelView(const CGRect& frame);

    static constexpr CGSize canvasSize{1000, 1000};

    bool isInitialized = false;
    std::shared_ptr<UIView> canvasView;
    std::shared_ptr<UIScrollView> scrollView;
    std::shared_ptr<PortraitEditingView> editingView;
    std::shared_ptr<PortraitColorModel> colorModel;
    UIImageRef currentImage;

    virtual bool setupCanvasPanel();
    virtual void setupScrollView();
    virtual void setupEditingView();
    virtual void setGradient(const std::shared_ptr<PortraitColorModel>& model);
    virtual void setupCanvasView();
    virtual void setupGestures();
    void fitZoomScale(CGSize size);
    void centerCanvas();

    void layoutSubviews() override;

    std::shared_ptr<UIView> viewForZooming(UIScrollView& scrollView) override;
    void scrollViewDidZoom(UIScrollView& scrollView) override;
    bool gestureRecognizer(UIGestureRecognizer& recognizer, UIGestureRecognizer& other) override;
};
