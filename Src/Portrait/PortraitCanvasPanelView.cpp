#include "Src/Portrait/PortraitCanvasPanelView.h"

#include "Platform/Foundation/Log.h"
#include "Src/Portrait/CanvasFitting.h"
#include "Src/Portrait/PortraitEditingView.h"

PortraitCanvasPanelView::PortraitCanvasPanelView(const CGRect& frame) : UIView(frame) {}

void PortraitCanvasPanelView::layoutSubviews() {
    UIView::layoutSubviews();
    if (!isInitialized) isInitialized = setupCanvasPanel();
}

bool PortraitCanvasPanelView::setupCanvasPanel() {
    if (!currentImage || !canFitCanvas(bounds().size, currentImage->size())) return false;
    setupCanvasView();
    setupEditingView();
    setupScrollView();
    setupGestures();
    fitZoomScale(scrollView->bounds().size);
    centerCanvas();
    return true;
}

void PortraitCanvasPanelView::setupCanvasView() { canvasView = std::make_shared<UIView>(CGRect{{0, 0}, canvasSize}); }

void PortraitCanvasPanelView::setupEditingView() {
    if (!canvasView) fatalError("PortraitCanvasPanelView: no canvas for the compositing view");
    editingView = std::make_shared<PortraitEditingView>(canvasView->bounds());
    canvasView->addSubview(editingView);
    if (colorModel) editingView->setGradient(*colorModel);
}

void PortraitCanvasPanelView::setupScrollView() {
    if (!canvasView) fatalError("PortraitCanvasPanelView: no canvas for the scroll view");
    scrollView = makeFixedScrollView(bounds());
    scrollView->setDelegate(std::static_pointer_cast<PortraitCanvasPanelView>(shared()));
    addSubview(scrollView);
    scrollView->addSubview(canvasView);
}

void PortraitCanvasPanelView::setGradient(const std::shared_ptr<PortraitColorModel>& model) {
    if (editingView)
        editingView->setGradient(*model);
    else
        colorModel = model;
}

void PortraitCanvasPanelView::setupGestures() {
    const auto self = std::static_pointer_cast<PortraitCanvasPanelView>(shared());
    std::weak_ptr<PortraitCanvasPanelView> weak = self;
    const auto canvas = [weak]() -> PortraitEditingView* {
        auto panel = weak.lock();
        return panel ? panel->editingView.get() : nullptr;
    };
    attachCanvasGestures(*this, self,
                         {[canvas](UIPanGestureRecognizer& gesture) { if (auto view = canvas()) view->handlePan(gesture); },
                          [canvas](UIPinchGestureRecognizer& gesture) { if (auto view = canvas()) view->handlePinch(gesture); },
                          [canvas](UIRotationGestureRecognizer& gesture) {
                              if (auto view = canvas()) view->handleRotate(gesture);
                          }});
}

void PortraitCanvasPanelView::fitZoomScale(CGSize size) { ::fitZoomScale(*scrollView, size, canvasSize); }

void PortraitCanvasPanelView::centerCanvas() {
    if (scrollView && canvasView) ::centerCanvas(*scrollView, *canvasView);
}

std::shared_ptr<UIView> PortraitCanvasPanelView::viewForZooming(UIScrollView&) { return canvasView; }

void PortraitCanvasPanelView::scrollViewDidZoom(UIScrollView&) { centerCanvas(); }

bool PortraitCanvasPanelView::gestureRecognizer(UIGestureRecognizer&, UIGestureRecognizer&) { return true; }
