/*
 * Draws one textured quad over the target in a command buffer of its own and commits it without
 * waiting, so the blend is queued, not necessarily finished, when draw returns.
 */
#include "Src/Rendering/CombineImageDrawer.h"

#include "Src/Rendering/DrawerPipeline.h"

const std::shared_ptr<MTLRenderPipelineState>& CombineImageDrawer::pipelineState() {
    static const auto state =
        DrawerPipeline::makeRender("combineDrawerVertex", "combineDrawerFragment", DrawerBlending::sourceOver);
    return state;
}

void CombineImageDrawer::draw(const std::shared_ptr<MTLTexture>& source, const std::shared_ptr<MTLTexture>& target,
                              const std::vector<float>& vertices, const std::vector<float>& textureCoordinates) {
    const auto& pipeline = pipelineState();
    // Leaving here, before a command buffer exists, means nothing is left half encoded.
    if (!pipeline) return;
    auto buffer = DrawerPipeline::newCommandBuffer();
    // Blending needs the target's present pixels, so they are loaded, not cleared.
    auto encoder = DrawerPipeline::beginPass(buffer, target, MTLLoadAction::load);
    encoder->setViewport({0, 0, double(target->width()), double(target->height()), -1, 1});
    encoder->setRenderPipelineState(pipeline);
    DrawerPipeline::bindQuad(*encoder, vertices, textureCoordinates);
    encoder->setFragmentTexture(source, 0);
    DrawerPipeline::drawQuad(*encoder);
    buffer->commit();
}
