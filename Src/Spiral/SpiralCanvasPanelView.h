#pragma once
// The spiral editor's canvas area: once it has the photo and a size, a canvas of the photo's
// size fitted and centred in it, holding the layer view; one-finger pans, pinches and
// rotations anywhere on the panel move the set. The owner hears of every set-up attempt.

#include "Platform/UIKit/UIGestureRecognizer.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UIView.h"

#include <memory>

class SpiralEditingView;

class SpiralCanvasPanelViewDelegate {
public:
    virtual ~SpiralCanvasPanelViewDelegate() = default;
    virtual void canvasDidInitialize() = 0;
};

class SpiralCanvasPanelView : public UIView, public UIScrollViewDelegate, public UIGestureRecognizerDelegate {
public:
    explicit SpiralCanvasPanelView(const CGRect& frame);

    std::weak_ptr<SpiralCanvasPanelViewDelegate> spiralDelegate;
    bool isInitialized = false;
    std::shared_ptr<UIView> canvasView;
    std::shared_ptr<UIScrollView> scrollView;
    std::shared_ptr<SpiralEditingView> editingView;
    UIImageRef currentImage;

    virtual bool setupCanvasPanel();
    virtual void setupScrollView();
    virtual void setupEditingView();
    virtual void setupCanvasView(const UIImage& photo);
    virtual void setupGestures();
    void fitZoomScale(CGSize size);
    void centerCanvas();

    void layoutSubviews() override;

    std::shared_ptr<UIView> viewForZooming(UIScrollView& scrollView) override;
    void scrollViewDidZoom(UIScrollView& scrollView) override;
    bool gestureRecognizer(UIGestureRecognizer& recognizer, UIGestureRecognizer& other) override;
};
