/*
 * Draws the source as one quad in a render pass of its own, on the caller's command buffer or a
 * new one. The pipeline is built once and shared; a failed build is kept too, so later draws
 * return without touching the target.
 */
#include "Src/Rendering/BasicDrawer.h"

#include "Src/Rendering/DrawerPipeline.h"
#include "Src/Rendering/RenderingResources.h"

const std::shared_ptr<MTLRenderPipelineState>& BasicDrawer::pipelineState() {
    static const auto state = DrawerPipeline::makeRender(RenderingResources::shared().standardVertexFunction,
                                                         "basicDrawerFragment", DrawerBlending::off);
    return state;
}

void BasicDrawer::draw(const std::shared_ptr<MTLTexture>& source, const std::shared_ptr<MTLTexture>& target,
                       const std::shared_ptr<MTLDrawable>& drawable, const std::vector<float>& vertices,
                       const std::vector<float>& textureCoordinates,
                       const std::shared_ptr<MTLCommandBuffer>& commandBuffer, float alpha) {
    const auto& pipeline = pipelineState();
    if (!pipeline) return;
    auto buffer = commandBuffer ? commandBuffer : DrawerPipeline::newCommandBuffer();
    auto encoder = DrawerPipeline::beginPass(buffer, target, MTLLoadAction::clear, MTLClearColorMake(0, 0, 0, 0));
    encoder->setRenderPipelineState(pipeline);
    DrawerPipeline::bindQuad(*encoder, vertices, textureCoordinates);
    encoder->setFragmentTexture(source, 0);
    encoder->setFragmentBytes(&alpha, sizeof(alpha), 0);
    DrawerPipeline::drawQuad(*encoder);
    // Presenting has to be scheduled before the commit. On a caller's buffer nothing runs until
    // the caller commits, so more passes can be added to it.
    if (drawable) buffer->present(drawable);
    if (!commandBuffer) buffer->commit();
}
