#include "Src/BlurAndDoubleExposure/DoubleExpoMetalCanvasView.h"

#include "Platform/Foundation/Log.h"
#include "Src/Rendering/MTLTextureExtensions.h"
#include "Src/Rendering/RenderingResources.h"

namespace {
CGRect canvasFrame(const std::shared_ptr<DoubleExpoModel>& model) {
    if (!model) fatalError("DoubleExpoMetalCanvasView: made without a project model");
    const CGSize size = model->imageSize();
    return {{0, 0}, {static_cast<CGFloat>(static_cast<long>(size.width)), static_cast<CGFloat>(static_cast<long>(size.height))}};
}
}  // namespace

DoubleExpoMetalCanvasView::DoubleExpoMetalCanvasView(std::shared_ptr<DoubleExpoModel> model)
    : BasicRenderingCanvas(canvasFrame(model)), projectModel(std::move(model)),
      renderingResources(&RenderingResources::shared()) {
    const CGSize size = projectModel->imageSize();
    transformedOverlayTexture = RenderingResources::makeEmptyTexture(size.width, size.height);
    canvasTexture = RenderingResources::makeEmptyTexture(size.width, size.height);
    opacityTexture = RenderingResources::makeEmptyTexture(size.width, size.height);
}

void DoubleExpoMetalCanvasView::composeFrame() {
    auto overlay = projectModel->overlayImageModel;
    auto cutout = projectModel->maskedImageModel;
    if (!overlay || !cutout) fatalError("DoubleExpoMetalCanvasView: a frame without an overlay or a cut-out");
    const auto matrix = overlay->transformation->matrix(projectModel->originalImageModel->aspectRatio(), overlay->aspectRatio());
    transformDrawer.draw(overlay->textureMTL(), matrix, transformedOverlayTexture);
    basicDrawer.draw(transformedOverlayTexture, opacityTexture, nullptr, {}, {}, nullptr, overlay->opacity);
    doubleExpoDrawer.draw(cutout->textureMTL(), opacityTexture, canvasTexture);
}

void DoubleExpoMetalCanvasView::draw() {
    composeFrame();
    auto drawable = nextDrawable();
    if (!drawable) {
        Log::print("DoubleExpoMetalCanvasView:: drawable not found!");
        return;
    }
    basicDrawer.draw(canvasTexture, drawable->texture(), drawable, {}, {}, nullptr, 1.0f);
}

UIImageRef DoubleExpoMetalCanvasView::renderedImage() {
    if (!canvasTexture) fatalError("DoubleExpoMetalCanvasView: no result texture");
    if (!DoubleExpoMetalDrawer::pipelineState()) return nullptr;
    return toUIImage(canvasTexture);
}
