/*
 * Sets up the spiral layer view over the canvas at the photo's own size, and passes each set-up
 * attempt on to the delegate if it still exists.
 */
#include "Src/Spiral/SpiralCanvasPanelView.h"

SpiralCanvasPanelView::SpiralCanvasPanelView(const CGRect& frame) : FittedCanvasPanelView(frame) {}

CGSize SpiralCanvasPanelView::canvasSizeFor(const UIImage& photo) const { return photo.size(); }

void SpiralCanvasPanelView::setupEditingView() {
    // canvasView must already have its size.
    editingView = std::make_shared<SpiralEditingView>(canvasView->bounds());
    editingView->currentImage = currentImage;
    canvasView->addSubview(editingView);
}

void SpiralCanvasPanelView::canvasSetupAttempted() {
    if (auto owner = spiralDelegate.lock()) owner->canvasDidInitialize();
}
