/*
 * Sends a picture through one compute kernel: picture to texture, kernel into a new texture of the
 * picture's size, texture back to picture.
 */
#include "Src/Rendering/ImageInverter.h"

#include "Platform/UIKit/UIImage.h"
#include "Src/Rendering/DrawerPipeline.h"
#include "Src/Rendering/MTLTextureExtensions.h"
#include "Src/Rendering/RenderingResources.h"

const std::shared_ptr<MTLComputePipelineState>& ImageInverter::pipelineState() {
    // Built on the first call and kept even when null, so a failed build is not tried again.
    static const auto state = DrawerPipeline::makeCompute("imageInverter");
    return state;
}

std::shared_ptr<UIImage> ImageInverter::invert(const std::shared_ptr<UIImage>& picture) {
    if (!pipelineState()) return nullptr;
    auto input = RenderingResources::makeTexture(picture);
    if (!input) return nullptr;
    auto output = RenderingResources::makeEmptyTexture(picture->size().width, picture->size().height);
    DrawerPipeline::dispatch(pipelineState(), {input, output});
    return toUIImage(output);
}
