/*
 * Encodes one brush dab as a textured quad blended onto the target. The same centre and size
 * produce both the quad's place and the square of texture coordinates, so the picture is sampled
 * exactly where the dab lands. Pipeline, standard quad and current brush come from shared state;
 * the caller decides when the work is committed.
 */
#include "Src/Rendering/RestoreDrawer.h"

#include "Src/Rendering/DrawerPipeline.h"
#include "Src/Rendering/RenderingResources.h"

// Premultiplied source-over: a dab changes only what its brush covers, so later dabs of a
// segment never undo earlier ones.
const std::shared_ptr<MTLRenderPipelineState>& RestoreDrawer::pipelineState() {
    static const auto state =
        DrawerPipeline::makeRender("restoreDrawerVertex", "restoreDrawerFragment", DrawerBlending::premultipliedOver);
    return state;
}

void RestoreDrawer::draw(const std::shared_ptr<MTLTexture>& openedPicture, const std::shared_ptr<MTLTexture>& temporary,
                         const std::shared_ptr<MTLTexture>& target,
                         const std::shared_ptr<MTLCommandBuffer>& commandBuffer, double x, double y, float size,
                         float opacity) {
    const double w = double(target->width()), h = double(target->height());
    const auto square = RenderingResources::makeSquareTextureCoordinates(false, false, x, y, w, h, size);
    const simd_float4x4 matrix = RenderingResources::makeStampTransform(x, y, size, w, h).modelMatrix();
    const auto& pipeline = pipelineState();
    // Left before the pass begins, so the caller's command buffer is untouched.
    if (!pipeline) return;
    auto& resources = RenderingResources::shared();
    // Loading keeps the earlier dabs and the picture around them; clearing would leave this dab
    // alone.
    auto encoder = DrawerPipeline::beginPass(commandBuffer, target, MTLLoadAction::load);
    encoder->setRenderPipelineState(pipeline);
    encoder->setVertexBuffer(resources.standardVertexBuffer, 0, 0);
    encoder->setVertexBuffer(resources.standardTextureBuffer, 0, 1);
    encoder->setVertexBuffer(RenderingResources::makeBuffer(square), 0, 2);
    // The bytes are copied at this call, so the local matrix may go afterwards.
    encoder->setVertexBytes(&matrix, sizeof(matrix), 3);
    encoder->setFragmentTexture(openedPicture, 0);
    encoder->setFragmentTexture(temporary, 1);
    encoder->setFragmentTexture(resources.brushTexture(), 2);
    encoder->setFragmentBuffer(RenderingResources::makeValueBuffer(opacity), 0, 0);
    DrawerPipeline::drawQuad(*encoder);
}
