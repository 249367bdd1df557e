/*
 * Encodes the single quad pass that combines photo, blurred photo and mask into a target texture.
 */
#include "Src/BlurAndDoubleExposure/BackgroundBlur.h"

#include "Src/Rendering/DrawerPipeline.h"
#include "Src/Rendering/RenderingResources.h"

const std::shared_ptr<MTLRenderPipelineState>& BackgroundBlur::pipelineState() {
    // Built on the first call and kept for the life of the program. A failed build is kept too, so
    // draw then stays a no-op.
    static const auto state = DrawerPipeline::makeRender(RenderingResources::shared().standardVertexFunction,
                                                         "backgroundBlurFragment", DrawerBlending::off);
    return state;
}

void BackgroundBlur::draw(const std::shared_ptr<MTLTexture>& image, const std::shared_ptr<MTLTexture>& blurred,
                          const std::shared_ptr<MTLTexture>& mask, const std::shared_ptr<MTLTexture>& target) {
    const auto& pipeline = pipelineState();
    if (!pipeline) return;
    auto buffer = DrawerPipeline::newCommandBuffer();
    auto encoder = DrawerPipeline::beginPass(buffer, target, MTLLoadAction::clear);
    encoder->setRenderPipelineState(pipeline);
    DrawerPipeline::bindQuad(*encoder, {}, {});
    // These slots must match the texture indices the fragment function reads; swapping 0 and 1
    // would exchange the two photos.
    encoder->setFragmentTexture(image, 0);
    encoder->setFragmentTexture(blurred, 1);
    encoder->setFragmentTexture(mask, 2);
    DrawerPipeline::drawQuad(*encoder);
    buffer->commit();
}
