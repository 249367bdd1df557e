#pragma once
// The blur editor's Metal canvas: blurs the photo, composes it with the sharp person through
// the mask and presents the result; the same texture is read back for saving.

#include <memory>

#include "Src/BlurAndDoubleExposure/BackgroundBlur.h"
#include "Src/BlurAndDoubleExposure/BackgroundBlurProjectModel.h"
#include "Src/Rendering/BasicDrawer.h"
#include "Src/Rendering/BasicRenderingCanvas.h"

class RenderingResources;

class BackgroundBlurMetalCanvasView : public BasicRenderingCanvas {
public:
    explicit BackgroundBlurMetalCanvasView(std::shared_ptr<BackgroundBlurProjectModel> model);

    const float gaussianMaxValue = 100.0f;
    std::shared_ptr<BackgroundBlurProjectModel> projectModel;
    RenderingResources* resources;
    BasicDrawer basicDrawer;
    BackgroundBlur backgroundBlur;
    std::shared_ptr<MTLTexture> blurTexture;
    std::shared_ptr<MTLTexture> finalViewTexture;

    // Blur, composite, present; without a drawable only the present is skipped.
    void draw() override;
    // The last composite at the photo's pixel size, after the queued passes; null when the
    // composite cannot be drawn, so nothing uninitialised is ever saved.
    virtual UIImageRef renderedImage();

    void applyGaussianBlur();
    void composeBlurredBackground();
    void presentFinalTexture();
};
