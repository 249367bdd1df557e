/*
 * Composes each frame into canvasTexture, either in the frame drawer's single pass or in three
 * passes that hand their result on through two intermediate textures, and then presents it. draw()
 * fetches the drawable and gives its texture to composeFrame, which reads placement, opacity and
 * cut-out from the project anew each time. renderedImage reads back canvasTexture, so it shows
 * whatever was composed last.
 */
#include "Src/BlurAndDoubleExposure/DoubleExpoMetalCanvasView.h"

#include "Platform/Foundation/Log.h"
#include "Src/Rendering/DrawerPipeline.h"
#include "Src/Rendering/MTLTextureExtensions.h"
#include "Src/Rendering/RenderingResources.h"

namespace {
// Checks for null here because this runs for the base class, ahead of the constructor's body. The
// casts through long drop fractions: 1080.6 becomes 1080.
CGRect canvasFrame(const std::shared_ptr<DoubleExpoModel>& model) {
    if (!model) fatalError("DoubleExpoMetalCanvasView: made without a project model");
    const CGSize size = model->imageSize();
    return {{0, 0}, {static_cast<CGFloat>(static_cast<long>(size.width)), static_cast<CGFloat>(static_cast<long>(size.height))}};
}
}  // namespace

// The base is initialised before the members, so canvasFrame reads model before it is moved from;
// the body has to use projectModel.
DoubleExpoMetalCanvasView::DoubleExpoMetalCanvasView(std::shared_ptr<DoubleExpoModel> model)
    : BasicRenderingCanvas(canvasFrame(model)), projectModel(std::move(model)),
      renderingResources(&RenderingResources::shared()) {
    const CGSize size = projectModel->imageSize();
    transformedOverlayTexture = RenderingResources::makeEmptyTexture(size.width, size.height);
    canvasTexture = RenderingResources::makeEmptyTexture(size.width, size.height);
    opacityTexture = RenderingResources::makeEmptyTexture(size.width, size.height);
}

void DoubleExpoMetalCanvasView::composeFrame(const std::shared_ptr<MTLTexture>& screen,
                                             const std::shared_ptr<MTLDrawable>& drawable) {
    auto overlay = projectModel->overlayImageModel;
    auto cutout = projectModel->maskedImageModel;
    if (!overlay || !cutout) fatalError("DoubleExpoMetalCanvasView: a frame without an overlay or a cut-out");
    const auto matrix = overlay->transformation->matrix(projectModel->originalImageModel->aspectRatio(), overlay->aspectRatio());
    const auto& source = overlay->textureMTL();
    const auto& person = cutout->textureMTL();
    // The canvas is tested without the screen first, so a screen of another size costs only an
    // extra copy and not the single pass.
    if (framesInOnePass_ && DoubleExpoFrameDrawer::applies(*source, *person, *canvasTexture, nullptr)) {
        // The screen is written in the same pass when it lines up with the canvas.
        const bool screenInPass =
            screen && DoubleExpoFrameDrawer::applies(*source, *person, *canvasTexture, screen.get());
        const float opacity = overlay->opacity;
        if (frameDrawer_.draw(source, matrix, person, opacity, canvasTexture, screenInPass ? screen : nullptr)) {
            // A null screen here means it is already written, leaving only the drawable to
            // present.
            presentFrame(screenInPass ? nullptr : screen, drawable);
            return;
        }
        // Nothing sets this back to true. This frame falls through to the passes, which draw the
        // canvas again.
        framesInOnePass_ = false;  // the same sizes filter the same spans every frame
    }
    // The order is fixed: each pass reads the texture the one before it wrote.
    transformDrawer.draw(source, matrix, transformedOverlayTexture);
    basicDrawer.draw(transformedOverlayTexture, opacityTexture, nullptr, {}, {}, nullptr, overlay->opacity);
    doubleExpoDrawer.draw(person, opacityTexture, canvasTexture);
    presentFrame(screen, drawable);
}

void DoubleExpoMetalCanvasView::presentFrame(const std::shared_ptr<MTLTexture>& screen,
                                             const std::shared_ptr<MTLDrawable>& drawable) {
    if (screen) {
        basicDrawer.draw(canvasTexture, screen, drawable, {}, {}, nullptr, 1.0f);
    } else if (drawable) {
        auto buffer = DrawerPipeline::newCommandBuffer();
        buffer->present(drawable);
        buffer->commit();
    }
}

void DoubleExpoMetalCanvasView::draw() {
    auto drawable = nextDrawable();
    composeFrame(drawable ? drawable->texture() : nullptr, drawable);
    if (!drawable) Log::print("DoubleExpoMetalCanvasView:: drawable not found!");
}

UIImageRef DoubleExpoMetalCanvasView::renderedImage() {
    if (!canvasTexture) fatalError("DoubleExpoMetalCanvasView: no result texture");
    // Without the pipeline the blend pass returns before writing, so canvasTexture would hold no
    // blended picture.
    if (!DoubleExpoMetalDrawer::pipelineState()) return nullptr;
    return toUIImage(canvasTexture);
}
