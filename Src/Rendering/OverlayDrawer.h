#pragma once
// Tints the marked part of a picture for display: one compute pass over the target.

#include <memory>
#include <vector>

#include "Platform/Metal/Metal.h"
#include "Src/Rendering/TextureRegion.h"

class CAMetalDrawable;

class OverlayDrawer {
public:
    OverlayDrawer();
    explicit OverlayDrawer(std::vector<float> overlayColorValue);
    virtual ~OverlayDrawer() = default;

    std::vector<float> overlayColorValue;  // red, green, blue, alpha

    virtual void drawToDrawable(const std::shared_ptr<MTLTexture>& picture, const std::shared_ptr<MTLTexture>& mask,
                                const std::shared_ptr<CAMetalDrawable>& drawable);
    virtual void drawToTexture(const std::shared_ptr<MTLTexture>& picture, const std::shared_ptr<MTLTexture>& mask,
                               const std::shared_ptr<MTLTexture>& target);
    // Redoes the region alone; the rest of the target keeps what it held.
    void drawToTexture(const std::shared_ptr<MTLTexture>& picture, const std::shared_ptr<MTLTexture>& mask,
                       const std::shared_ptr<MTLTexture>& target, const TextureRegion& region);

    static const std::shared_ptr<MTLComputePipelineState>& pipelineState();
};
