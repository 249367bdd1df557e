#include "Src/Spiral/SpiralCanvasPanelView.h"

#include "Platform/Foundation/Log.h"
#include "Src/Portrait/CanvasFitting.h"
#include "Src/Spiral/SpiralEditingView.h"

SpiralCanvasPanelView::SpiralCanvasPanelView(const CGRect& frame) : UIView(frame) {}

void SpiralCanvasPanelView::layoutSubviews() {
    UIView::layoutSubviews();
    if (isInitialized) return;
    isInitialized = setupCanvasPanel();
    if (auto owner = spiralDelegate.lock()) owner->canvasDidInitialize();
}

bool SpiralCanvasPanelView::setupCanvasPanel() {
    if (!currentImage || !canFitCanvas(bounds().size, currentImage->size())) return false;
    setupCanvasView(*currentImage);
    setupEditingView();
    setupScrollView();
    setupGestures();
    fitZoomScale(scrollView->bounds().size);
    centerCanvas();
    return true;
}

void SpiralCanvasPanelView::setupCanvasView(const UIImage& photo) {
    canvasView = std::make_shared<UIView>(CGRect{{0, 0}, photo.size()});
}

void SpiralCanvasPanelView::setupEditingView() {
    editingView = std::make_shared<SpiralEditingView>(canvasView->bounds());
    editingView->currentImage = currentImage;
    canvasView->addSubview(editingView);
}

void SpiralCanvasPanelView::setupScrollView() {
    if (!canvasView) fatalError("SpiralCanvasPanelView: no canvas for the scroll view");
    scrollView = makeFixedScrollView(bounds());
    scrollView->setDelegate(std::static_pointer_cast<SpiralCanvasPanelView>(shared()));
    addSubview(scrollView);
    scrollView->addSubview(canvasView);
}

void SpiralCanvasPanelView::setupGestures() {
    const auto self = std::static_pointer_cast<SpiralCanvasPanelView>(shared());
    std::weak_ptr<SpiralCanvasPanelView> weak = self;
    const auto layers = [weak]() -> SpiralEditingView* {
        auto panel = weak.lock();
        return panel ? panel->editingView.get() : nullptr;
    };
    attachCanvasGestures(*this, self,
                         {[layers](UIPanGestureRecognizer& gesture) { if (auto view = layers()) view->handlePan(gesture); },
                          [layers](UIPinchGestureRecognizer& gesture) { if (auto view = layers()) view->handlePinch(gesture); },
                          [layers](UIRotationGestureRecognizer& gesture) {
                              if (auto view = layers()) view->handleRotate(gesture);
                          }});
}

void SpiralCanvasPanelView::fitZoomScale(CGSize size) { ::fitZoomScale(*scrollView, size, currentImage->size()); }

void SpiralCanvasPanelView::centerCanvas() {
    if (scrollView && canvasView) ::centerCanvas(*scrollView, *canvasView);
}

std::shared_ptr<UIView> SpiralCanvasPanelView::viewForZooming(UIScrollView&) { return canvasView; }

void SpiralCanvasPanelView::scrollViewDidZoom(UIScrollView&) { centerCanvas(); }

bool SpiralCanvasPanelView::gestureRecognizer(UIGestureRecognizer&, UIGestureRecognizer&) { return true; }
