/*
 * Gives the panel a canvas size that ignores the photo, and a compositing view that fills the
 * canvas.
 */
#include "Src/Portrait/PortraitCanvasPanelView.h"

#include "Platform/Foundation/Log.h"

PortraitCanvasPanelView::PortraitCanvasPanelView(const CGRect& frame) : FittedCanvasPanelView(frame) {}

CGSize PortraitCanvasPanelView::canvasSizeFor(const UIImage&) const { return canvasSize; }

void PortraitCanvasPanelView::setupEditingView() {
    if (!canvasView) fatalError("PortraitCanvasPanelView: no canvas for the compositing view");
    editingView = std::make_shared<PortraitEditingView>(canvasView->bounds());
    canvasView->addSubview(editingView);
    if (colorModel) editingView->setGradient(*colorModel);
}

// Before the view exists the latest gradient replaces any earlier one; afterwards gradients go
// straight to the view and colorModel stays unchanged.
void PortraitCanvasPanelView::setGradient(const std::shared_ptr<PortraitColorModel>& model) {
    if (editingView)
        editingView->setGradient(*model);
    else
        colorModel = model;
}
