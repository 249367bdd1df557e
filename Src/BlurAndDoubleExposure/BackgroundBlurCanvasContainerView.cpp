/*
 * Connects a blur project to the Metal canvas that displays it. A new model triggers a fresh
 * layout, which takes the canvas size from the picture and builds a new drawing canvas. Redraws
 * and comparisons need that model and canvas in place.
 */
#include "Src/BlurAndDoubleExposure/BackgroundBlurCanvasContainerView.h"

#include "Platform/Foundation/Log.h"
#include "Platform/QuartzCore/CALayer.h"

#include <sstream>

namespace {
std::string describe(const CGRect& r) {
    std::ostringstream text;
    text << "(" << r.origin.x << ", " << r.origin.y << ", " << r.size.width << ", " << r.size.height << ")";
    return text.str();
}
}  // namespace

void BackgroundBlurCanvasContainerView::setProjectModel(std::shared_ptr<BackgroundBlurProjectModel> model) {
    projectModel = std::move(model);
    // Clearing the flag makes the layout run set-up again; otherwise the previous project's canvas
    // would stay.
    isUIInitialized = false;
    layoutSubviews();
}

void BackgroundBlurCanvasContainerView::setupUI() {
    if (!projectModel) fatalError("BackgroundBlurCanvasContainerView: laid out without a project model");
    // Taken before the base set-up runs, so that it does not work with the previous picture's
    // size.
    canvasSize = projectModel->imageSize();
    Log::print("BackgroundBlurCanvasContainerView>>" + describe(bounds()) + " " + describe(frame()) + " " +
               describe(layer()->bounds()) + " " + describe(layer()->frame()));
    CanvasContainerView::setupUI();
    // Each set-up replaces this object, so callers should read drawingCanvas afresh instead of
    // keeping it.
    drawingCanvas = std::make_shared<BackgroundBlurMetalCanvasView>(projectModel);
    drawingCanvas->projectModel = projectModel;
    if (!containerView) return;
    containerView->addSubview(drawingCanvas);
}

void BackgroundBlurCanvasContainerView::redraw() {
    if (!drawingCanvas) fatalError("BackgroundBlurCanvasContainerView: redraw without a canvas");
    drawingCanvas->draw();
}

UIImageRef BackgroundBlurCanvasContainerView::compareImage() {
    if (!projectModel) fatalError("BackgroundBlurCanvasContainerView: compare without a project model");
    return projectModel->originalImageModel->image;
}
