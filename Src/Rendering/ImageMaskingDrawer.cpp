/*
 * Runs one compute kernel over three textures, over the whole output or over one region of it.
 * Both overloads hand over the textures in the same order, image, mask, output, and share one
 * pipeline state, built on first use.
 */
#include "Src/Rendering/ImageMaskingDrawer.h"

#include "Src/Rendering/DrawerPipeline.h"
#include "Src/Rendering/RenderingResources.h"

const std::shared_ptr<MTLComputePipelineState>& ImageMaskingDrawer::pipelineState() {
    static const auto state = DrawerPipeline::makeCompute("imageMaskingDrawer");
    return state;
}

void ImageMaskingDrawer::draw(const std::shared_ptr<MTLTexture>& image, const std::shared_ptr<MTLTexture>& mask,
                              const std::shared_ptr<MTLTexture>& output) {
    DrawerPipeline::dispatch(pipelineState(), {image, mask, output});
}

void ImageMaskingDrawer::draw(const std::shared_ptr<MTLTexture>& image, const std::shared_ptr<MTLTexture>& mask,
                              const std::shared_ptr<MTLTexture>& output, const TextureRegion& region) {
    DrawerPipeline::dispatchOverRegion(pipelineState(), {image, mask, output}, {}, region);
}
