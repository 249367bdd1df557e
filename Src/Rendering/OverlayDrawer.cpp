/*
 * Runs one compute pipeline over a picture, a mask and a target, with the four colour floats in a
 * buffer beside them. The three draw calls share that pipeline and differ in where they write: a
 * drawable's texture, a whole texture or one region of it. Without a pipeline they return and the
 * target keeps its contents.
 */
#include "Src/Rendering/OverlayDrawer.h"

#include "Platform/Foundation/Log.h"
#include "Platform/MetalKit/CAMetalDrawable.h"
#include "Src/Rendering/DrawerPipeline.h"
#include "Src/Rendering/RenderingResources.h"

OverlayDrawer::OverlayDrawer() : overlayColorValue{0.36f, 0.76f, 0.92f, 0.9f} {}

OverlayDrawer::OverlayDrawer(std::vector<float> color) : overlayColorValue(std::move(color)) {
    // Checked at construction only; whoever assigns the public field later must keep the four
    // components.
    if (overlayColorValue.size() != 4) fatalError("OverlayDrawer needs four colour components");
}

const std::shared_ptr<MTLComputePipelineState>& OverlayDrawer::pipelineState() {
    // Built at the first call and kept; a null result is kept too, so a failed build is not tried
    // again.
    static const auto state = DrawerPipeline::makeCompute("overlayDrawer");
    return state;
}

void OverlayDrawer::drawToDrawable(const std::shared_ptr<MTLTexture>& picture, const std::shared_ptr<MTLTexture>& mask,
                                   const std::shared_ptr<CAMetalDrawable>& drawable) {
    if (!pipelineState() || !drawable) return;
    DrawerPipeline::dispatch(pipelineState(), {picture, mask, drawable->texture()},
                             RenderingResources::makeBuffer(overlayColorValue), drawable);
}

void OverlayDrawer::drawToTexture(const std::shared_ptr<MTLTexture>& picture, const std::shared_ptr<MTLTexture>& mask,
                                  const std::shared_ptr<MTLTexture>& target) {
    if (!pipelineState()) return;
    DrawerPipeline::dispatch(pipelineState(), {picture, mask, target}, RenderingResources::makeBuffer(overlayColorValue));
}

void OverlayDrawer::drawToTexture(const std::shared_ptr<MTLTexture>& picture, const std::shared_ptr<MTLTexture>& mask,
                                  const std::shared_ptr<MTLTexture>& target, const TextureRegion& region) {
    if (!pipelineState()) return;
    DrawerPipeline::dispatchOverRegion(pipelineState(), {picture, mask, target},
                                       {RenderingResources::makeBuffer(overlayColorValue)}, region);
}
