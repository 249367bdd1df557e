#pragma once
// The double-exposure Metal canvas: every frame places the overlay, fades it, blends it into
// the person cut-out and presents the result; the same texture is read back for saving.

#include <memory>

#include "Src/BlurAndDoubleExposure/DoubleExpoFrameDrawer.h"
#include "Src/BlurAndDoubleExposure/DoubleExpoMetalDrawer.h"
#include "Src/BlurAndDoubleExposure/DoubleExpoModel.h"
#include "Src/Rendering/BasicDrawer.h"
#include "Src/Rendering/BasicRenderingCanvas.h"
#include "Src/Rendering/TransformDrawer.h"

class RenderingResources;

class DoubleExpoMetalCanvasView : public BasicRenderingCanvas {
public:
    explicit DoubleExpoMetalCanvasView(std::shared_ptr<DoubleExpoModel> model);

    std::shared_ptr<DoubleExpoModel> projectModel;
    RenderingResources* renderingResources;
    BasicDrawer basicDrawer;
    DoubleExpoMetalDrawer doubleExpoDrawer;
    TransformDrawer transformDrawer;
    std::shared_ptr<MTLTexture> transformedOverlayTexture;
    std::shared_ptr<MTLTexture> opacityTexture;
    std::shared_ptr<MTLTexture> canvasTexture;

    // The three passes, then the present; without a drawable only the present is left out,
    // so a saved picture is never an older frame.
    void draw() override;
    // Composes the frame into canvasTexture and, when given, presents it into screen (and the
    // drawable). Where the passes read their textures one texel per pixel they run as one.
    void composeFrame(const std::shared_ptr<MTLTexture>& screen = nullptr,
                      const std::shared_ptr<MTLDrawable>& drawable = nullptr);
    // The last composed frame at the photo's pixel size; null when the blend cannot be drawn.
    virtual UIImageRef renderedImage();

private:
    // The present pass into screen; with no screen left to draw into, the drawable's presentation.
    void presentFrame(const std::shared_ptr<MTLTexture>& screen, const std::shared_ptr<MTLDrawable>& drawable);

    DoubleExpoFrameDrawer frameDrawer_;
    bool framesInOnePass_ = true;  // until a frame of this canvas shows the passes would filter
};
