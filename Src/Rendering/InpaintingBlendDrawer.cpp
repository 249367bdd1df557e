/*
 * Combines an original and an inpainted picture under a mask with one compute kernel. blend turns
 * the three pictures into textures, has draw fill a fourth, and reads that one back as a picture.
 * draw can also be called alone by code that already holds textures.
 */
#include "Src/Rendering/InpaintingBlendDrawer.h"

#include "Platform/UIKit/UIImage.h"
#include "Src/Rendering/DrawerPipeline.h"
#include "Src/Rendering/MTLTextureExtensions.h"
#include "Src/Rendering/RenderingResources.h"

const std::shared_ptr<MTLComputePipelineState>& InpaintingBlendDrawer::pipelineState() {
    static const auto state = DrawerPipeline::makeCompute("InpaintingBlendDrawer");
    return state;
}

void InpaintingBlendDrawer::draw(const std::shared_ptr<MTLTexture>& original,
                                 const std::shared_ptr<MTLTexture>& inpainted, const std::shared_ptr<MTLTexture>& mask,
                                 const std::shared_ptr<MTLTexture>& output) {
    DrawerPipeline::dispatch(pipelineState(), {original, inpainted, mask, output});
}

std::shared_ptr<UIImage> InpaintingBlendDrawer::blend(const std::shared_ptr<UIImage>& original,
                                                      const std::shared_ptr<UIImage>& inpainted,
                                                      const std::shared_ptr<UIImage>& mask) {
    auto originalTexture = RenderingResources::makeTexture(original);
    auto inpaintedTexture = RenderingResources::makeTexture(inpainted);
    auto maskTexture = RenderingResources::makeTexture(mask);
    // Checked before the output is made, since an undispatched kernel would leave nothing to read
    // back.
    if (!originalTexture || !inpaintedTexture || !maskTexture || !pipelineState()) return nullptr;
    auto output = RenderingResources::makeEmptyTexture(original->size().width, original->size().height);
    // draw is virtual, so a subclass that overrides it changes what blend returns too.
    draw(originalTexture, inpaintedTexture, maskTexture, output);
    return toUIImage(output);
}
