#pragma once
// Puts the inpainted picture into the original through the removal mask (white = removed).

#include <memory>

#include "Platform/Metal/Metal.h"

class UIImage;

class InpaintingBlendDrawer {
public:
    virtual ~InpaintingBlendDrawer() = default;
    virtual void draw(const std::shared_ptr<MTLTexture>& original, const std::shared_ptr<MTLTexture>& inpainted,
                      const std::shared_ptr<MTLTexture>& mask, const std::shared_ptr<MTLTexture>& output);
    // The blended picture at the original's size; null when a picture cannot become a texture or
    // the kernel is unavailable, rather than a picture nothing was written into.
    virtual std::shared_ptr<UIImage> blend(const std::shared_ptr<UIImage>& original,
                                           const std::shared_ptr<UIImage>& inpainted,
                                           const std::shared_ptr<UIImage>& mask);
    static const std::shared_ptr<MTLComputePipelineState>& pipelineState();
};
