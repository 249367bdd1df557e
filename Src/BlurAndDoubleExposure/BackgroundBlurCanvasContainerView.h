#pragma once
// The blur editor's zoom container: builds a Metal canvas for the current project, redraws
// it on request and compares with the unblurred photo.

#include <memory>

#include "Src/BlurAndDoubleExposure/BackgroundBlurMetalCanvasView.h"
#include "Src/BlurAndDoubleExposure/BackgroundBlurProjectModel.h"
#include "Src/Rendering/CanvasContainerView.h"

class BackgroundBlurCanvasContainerView : public CanvasContainerView {
public:
    BackgroundBlurCanvasContainerView() = default;
    explicit BackgroundBlurCanvasContainerView(const CGRect& frame) : CanvasContainerView(frame) {}

    std::shared_ptr<BackgroundBlurMetalCanvasView> drawingCanvas;
    std::shared_ptr<BackgroundBlurProjectModel> projectModel;

    // Stores the model and rebuilds the canvas for it at once.
    virtual void setProjectModel(std::shared_ptr<BackgroundBlurProjectModel> model);
    virtual void redraw();

    void setupUI() override;
    UIImageRef compareImage() override;
};
