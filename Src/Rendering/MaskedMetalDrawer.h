#pragma once
// Draws a picture through a mask; the editors keep masks black on the person, so the result
// is the person cut out.

#include <memory>
#include <vector>

#include "Platform/Metal/Metal.h"

class UIImage;

class MaskedMetalDrawer {
public:
    virtual ~MaskedMetalDrawer() = default;

    // Clears to opaque black, draws, presents a given drawable and commits.
    virtual void draw(const std::shared_ptr<MTLTexture>& image, const std::shared_ptr<MTLTexture>& mask,
                      const std::shared_ptr<MTLTexture>& target, const std::shared_ptr<MTLDrawable>& drawable,
                      const std::vector<float>& vertices = {}, const std::vector<float>& textureCoordinates = {});
    // The masked picture at the image's size; null when a picture cannot become a texture or
    // the pipeline is unavailable, rather than a picture nothing was drawn into.
    virtual std::shared_ptr<UIImage> maskedImage(const std::shared_ptr<UIImage>& image,
                                                 const std::shared_ptr<UIImage>& mask);

    static const std::shared_ptr<MTLRenderPipelineState>& pipelineState();
};
