#include "Src/Rendering/ImageMaskingDrawer.h"

#include "Src/Rendering/DrawerPipeline.h"

const std::shared_ptr<MTLComputePipelineState>& ImageMaskingDrawer::pipelineState() {
    static const auto state = DrawerPipeline::makeCompute("imageMaskingDrawer");
    return state;
}

void ImageMaskingDrawer::draw(const std::shared_ptr<MTLTexture>& image, const std::shared_ptr<MTLTexture>& mask,
                              const std::shared_ptr<MTLTexture>& output) {
    DrawerPipeline::dispatch(pipelineState(), {image, mask, output});
}
