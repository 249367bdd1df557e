/*
 * Draws an image through a mask into a target with one render pass. draw serves the screen when it
 * is given a drawable, and maskedImage uses it off screen to turn two pictures into a third. The
 * pipeline is built once, from the shared vertex function and this drawer's own fragment function.
 */
#include "Src/Rendering/MaskedMetalDrawer.h"

#include "Platform/UIKit/UIImage.h"
#include "Src/Rendering/DrawerPipeline.h"
#include "Src/Rendering/MTLTextureExtensions.h"
#include "Src/Rendering/RenderingResources.h"

const std::shared_ptr<MTLRenderPipelineState>& MaskedMetalDrawer::pipelineState() {
    static const auto state = DrawerPipeline::makeRender(RenderingResources::shared().standardVertexFunction,
                                                         "maskedMetalDrawerFragment", DrawerBlending::off);
    return state;
}

void MaskedMetalDrawer::draw(const std::shared_ptr<MTLTexture>& image, const std::shared_ptr<MTLTexture>& mask,
                             const std::shared_ptr<MTLTexture>& target, const std::shared_ptr<MTLDrawable>& drawable,
                             const std::vector<float>& vertices, const std::vector<float>& textureCoordinates) {
    const auto& pipeline = pipelineState();
    if (!pipeline) return;
    auto buffer = DrawerPipeline::newCommandBuffer();
    // The clear removes the target's old contents, so nothing of them shows where the given
    // vertices leave it uncovered.
    auto encoder = DrawerPipeline::beginPass(buffer, target, MTLLoadAction::clear);
    encoder->setRenderPipelineState(pipeline);
    DrawerPipeline::bindQuad(*encoder, vertices, textureCoordinates);
    encoder->setFragmentTexture(image, 0);
    encoder->setFragmentTexture(mask, 1);
    DrawerPipeline::drawQuad(*encoder);
    // Presenting has to be scheduled before the commit; a committed buffer accepts no more
    // requests.
    if (drawable) buffer->present(drawable);
    buffer->commit();
}

std::shared_ptr<UIImage> MaskedMetalDrawer::maskedImage(const std::shared_ptr<UIImage>& image,
                                                        const std::shared_ptr<UIImage>& mask) {
    auto imageTexture = RenderingResources::makeTexture(image);
    auto maskTexture = RenderingResources::makeTexture(mask);
    // draw returns silently without a pipeline, so this check keeps an undrawn target from being
    // returned as a picture.
    if (!imageTexture || !maskTexture || !pipelineState()) return nullptr;
    auto target = RenderingResources::makeEmptyTexture(image->size().width, image->size().height);
    draw(imageTexture, maskTexture, target, nullptr);
    return toUIImage(target);
}
