/*
 * Draws a source texture on a quad, placed by a matrix, into a target in a single render pass.
 * draw chooses the command buffer and asks for a cleared target, then hands over to encode, which
 * records the pass and leaves committing to its caller. Both go through one pipeline state shared
 * by the whole process.
 */
#include "Src/Rendering/TransformDrawer.h"

#include "Platform/Foundation/Log.h"
#include "Src/Rendering/DrawerPipeline.h"
#include "Src/Rendering/RenderingResources.h"

const std::shared_ptr<MTLRenderPipelineState>& TransformDrawer::pipelineState() {
    // makeRender runs on the first call alone; a null result is kept too, so later calls don't
    // retry it.
    static const auto state = DrawerPipeline::makeRender(RenderingResources::shared().standardTransformVertexFunction,
                                                         "transformDrawFragment", DrawerBlending::off);
    return state;
}

void TransformDrawer::draw(const std::shared_ptr<MTLTexture>& source, const GLKMatrix4& matrix,
                           const std::shared_ptr<MTLTexture>& target, const std::vector<float>& vertices,
                           const std::vector<float>& textureCoordinates,
                           const std::shared_ptr<MTLCommandBuffer>& commandBuffer) {
    auto buffer = commandBuffer ? commandBuffer : DrawerPipeline::newCommandBuffer();
    encode(buffer, source, matrix, target, MTLLoadAction::clear, nullptr, vertices, textureCoordinates);
    if (!commandBuffer) buffer->commit();
}

void TransformDrawer::encode(const std::shared_ptr<MTLCommandBuffer>& commandBuffer,
                             const std::shared_ptr<MTLTexture>& source, const GLKMatrix4& matrix,
                             const std::shared_ptr<MTLTexture>& target, MTLLoadAction loadAction,
                             const std::shared_ptr<MTLBuffer>& texelBlocks, const std::vector<float>& vertices,
                             const std::vector<float>& textureCoordinates) {
    const auto& pipeline = pipelineState();
    if (!pipeline) fatalError("TransformDrawer has no pipeline state");
    auto encoder = DrawerPipeline::beginPass(commandBuffer, target, loadAction);
    encoder->setRenderPipelineState(pipeline);
    DrawerPipeline::bindQuad(*encoder, vertices, textureCoordinates);
    // vertex_func_transform reads its column-major matrix from vertex buffer 2, beside positions
    // in 0 and texture coordinates in 1.
    encoder->setVertexBytes(matrix.m, sizeof(matrix.m), 2);
    encoder->setFragmentTexture(source, 0);
    // The source texture stays bound either way; without blocks this pass sets no fragment buffer
    // 0.
    if (texelBlocks) encoder->setFragmentBuffer(texelBlocks, 0, 0);
    DrawerPipeline::drawQuad(*encoder);
}
