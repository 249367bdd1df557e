/*
 * Draws the blur edit in three steps that must run in order: the photo is blurred into
 * blurTexture, photo and blur are mixed through the mask into finalViewTexture, and that texture
 * goes to the drawable. Presenting and renderedImage both read finalViewTexture, so a saved
 * picture matches the last draw and a changed blurValue shows only after another one.
 */
#include "Src/BlurAndDoubleExposure/BackgroundBlurMetalCanvasView.h"

#include "Platform/Foundation/Log.h"
#include "Platform/MetalPerformanceShaders/MPSImageGaussianBlur.h"
#include "Src/Rendering/DrawerPipeline.h"
#include "Src/Rendering/MTLTextureExtensions.h"
#include "Src/Rendering/RenderingResources.h"

namespace {
CGRect canvasFrame(const std::shared_ptr<BackgroundBlurProjectModel>& model) {
    if (!model) fatalError("BackgroundBlurMetalCanvasView: made without a project model");
    const CGSize size = model->imageSize();
    // The casts drop fractions, so a width of 1080.6 gives a frame 1080 wide.
    return {{0, 0}, {static_cast<CGFloat>(static_cast<long>(size.width)), static_cast<CGFloat>(static_cast<long>(size.height))}};
}
}  // namespace

// The base class is initialised first, so canvasFrame checks and reads the model before std::move
// empties the parameter.
BackgroundBlurMetalCanvasView::BackgroundBlurMetalCanvasView(std::shared_ptr<BackgroundBlurProjectModel> model)
    : BasicRenderingCanvas(canvasFrame(model)), projectModel(std::move(model)), resources(&RenderingResources::shared()) {
    const CGSize size = projectModel->imageSize();
    blurTexture = RenderingResources::makeEmptyTexture(size.width, size.height);
    finalViewTexture = RenderingResources::makeEmptyTexture(size.width, size.height);
}

void BackgroundBlurMetalCanvasView::draw() {
    applyGaussianBlur();
    composeBlurredBackground();
    presentFinalTexture();
}

void BackgroundBlurMetalCanvasView::applyGaussianBlur() {
    // The starting blurValue of 0.25 gives 0.25 × 100, a sigma of 25.
    const float sigma = projectModel->blurValue * gaussianMaxValue;
    MPSImageGaussianBlur kernel(resources->device, sigma);
    // Clamping repeats the border pixels; reading zeros outside the photo would darken its edges.
    kernel.edgeMode = MPSImageEdgeMode::clamp;
    auto buffer = DrawerPipeline::newCommandBuffer();
    kernel.encode(buffer, projectModel->originalImageModel->textureMTL(), blurTexture);
    buffer->commit();
}

void BackgroundBlurMetalCanvasView::composeBlurredBackground() {
    backgroundBlur.draw(projectModel->originalImageModel->textureMTL(), blurTexture,
                        projectModel->maskImageModel->textureMTL(), finalViewTexture);
}

void BackgroundBlurMetalCanvasView::presentFinalTexture() {
    auto drawable = nextDrawable();
    if (!drawable) return;
    basicDrawer.draw(finalViewTexture, drawable->texture(), drawable, {}, {}, nullptr, 1.0f);
}

UIImageRef BackgroundBlurMetalCanvasView::renderedImage() {
    if (!finalViewTexture) fatalError("BackgroundBlurMetalCanvasView: no result texture");
    if (!BackgroundBlur::pipelineState()) return nullptr;
    return toUIImage(finalViewTexture);
}
