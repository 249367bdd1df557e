/*
 * Dispatches a compute kernel over the picture, the mask and the output, bound in that order; its
 * pipeline is built on first use and shared by all instances.
 */
#include "Src/Rendering/BackgroundEraseDrawer.h"

#include "Src/Rendering/DrawerPipeline.h"

const std::shared_ptr<MTLComputePipelineState>& BackgroundEraseDrawer::pipelineState() {
    static const auto state = DrawerPipeline::makeCompute("backgroundEraseDrawer");
    return state;
}

void BackgroundEraseDrawer::draw(const std::shared_ptr<MTLTexture>& image, const std::shared_ptr<MTLTexture>& mask,
                                 const std::shared_ptr<MTLTexture>& output) {
    DrawerPipeline::dispatch(pipelineState(), {image, mask, output});
}
