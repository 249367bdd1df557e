/*
 * Draws the cut-out and the placed overlay as one quad into the target, leaving the mixing to the
 * fragment function, as fixed blending is off.
 */
#include "Src/BlurAndDoubleExposure/DoubleExpoMetalDrawer.h"

#include "Src/Rendering/DrawerPipeline.h"
#include "Src/Rendering/RenderingResources.h"

// The static is initialised once, on the first call, and a null result is kept as well, so draw()
// then does nothing for the rest of the run.
const std::shared_ptr<MTLRenderPipelineState>& DoubleExpoMetalDrawer::pipelineState() {
    static const auto state = DrawerPipeline::makeRender(RenderingResources::shared().standardVertexFunction,
                                                         "doubleExpoDrawerFragment", DrawerBlending::off);
    return state;
}

void DoubleExpoMetalDrawer::draw(const std::shared_ptr<MTLTexture>& cutout, const std::shared_ptr<MTLTexture>& overlay,
                                 const std::shared_ptr<MTLTexture>& target, const std::vector<float>& vertices,
                                 const std::vector<float>& textureCoordinates) {
    const auto& pipeline = pipelineState();
    if (!pipeline) return;
    auto buffer = DrawerPipeline::newCommandBuffer();
    auto encoder = DrawerPipeline::beginPass(buffer, target, MTLLoadAction::clear, MTLClearColorMake(0, 0, 0, 0));
    encoder->setRenderPipelineState(pipeline);
    DrawerPipeline::bindQuad(*encoder, vertices, textureCoordinates);
    // These indices must agree with the texture slots in the fragment function; swapping them
    // would exchange cut-out and overlay.
    encoder->setFragmentTexture(cutout, 0);
    encoder->setFragmentTexture(overlay, 1);
    DrawerPipeline::drawQuad(*encoder);
    buffer->commit();
}
