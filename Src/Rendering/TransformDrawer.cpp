#include "Src/Rendering/TransformDrawer.h"

#include "Platform/Foundation/Log.h"
#include "Src/Rendering/DrawerPipeline.h"
#include "Src/Rendering/RenderingResources.h"

const std::shared_ptr<MTLRenderPipelineState>& TransformDrawer::pipelineState() {
    static const auto state = DrawerPipeline::makeRender(RenderingResources::shared().standardTransformVertexFunction,
                                                         "transformDrawFragment", DrawerBlending::off);
    return state;
}

void TransformDrawer::draw(const std::shared_ptr<MTLTexture>& source, const GLKMatrix4& matrix,
                           const std::shared_ptr<MTLTexture>& target, const std::vector<float>& vertices,
                           const std::vector<float>& textureCoordinates,
                           const std::shared_ptr<MTLCommandBuffer>& commandBuffer) {
    auto buffer = commandBuffer ? commandBuffer : DrawerPipeline::newCommandBuffer();
    const auto& pipeline = pipelineState();
    if (!pipeline) fatalError("TransformDrawer has no pipeline state");
    auto encoder = DrawerPipeline::beginPass(buffer, target, MTLLoadAction::clear);
    encoder->setRenderPipelineState(pipeline);
    DrawerPipeline::bindQuad(*encoder, vertices, textureCoordinates);
    encoder->setVertexBytes(matrix.m, sizeof(matrix.m), 2);
    encoder->setFragmentTexture(source, 0);
    DrawerPipeline::drawQuad(*encoder);
    if (!commandBuffer) buffer->commit();
}
