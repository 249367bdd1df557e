/*
 * Configures the Metal layer during construction but holds drawables back until the first layout,
 * which also triggers the only draw made here.
 */
#include "Src/Rendering/BasicRenderingCanvas.h"

#include "Src/Rendering/RenderingResources.h"

BasicRenderingCanvas::BasicRenderingCanvas(const CGRect& frame) : UIView(frame, std::make_shared<CAMetalLayer>()) {
    configureLayer();  // directly, not through the overridable slot
}

void BasicRenderingCanvas::setupLayer() { configureLayer(); }

void BasicRenderingCanvas::configureLayer() {
    drawingLayer = std::static_pointer_cast<CAMetalLayer>(layer());
    drawingLayer->device = RenderingResources::shared().device;
    drawingLayer->pixelFormat = MTLPixelFormat::bgra8Unorm;
    // Lets the drawable's texture be used for more than a render target, such as compute writes or
    // copies.
    drawingLayer->framebufferOnly = false;
    drawingLayer->setFrame(bounds());
    drawingLayer->isOpaque = false;
}

void BasicRenderingCanvas::layoutSubviews() {
    UIView::layoutSubviews();
    if (isInitialized) return;
    // Set before drawing, because nextDrawable returns null until then.
    isInitialized = true;
    draw();
}

std::shared_ptr<CAMetalDrawable> BasicRenderingCanvas::nextDrawable() {
    if (!isInitialized || !drawingLayer) return nullptr;
    return drawingLayer->nextDrawable();
}
