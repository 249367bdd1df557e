#pragma once
// The blur composite: the sharp photo on the person, the blurred photo on the background.

#include <memory>

#include "Platform/Metal/Metal.h"

class BackgroundBlur {
public:
    virtual ~BackgroundBlur() = default;

    // One pass into the target; nothing is encoded when the pipeline could not be built.
    virtual void draw(const std::shared_ptr<MTLTexture>& image, const std::shared_ptr<MTLTexture>& blurred,
                      const std::shared_ptr<MTLTexture>& mask, const std::shared_ptr<MTLTexture>& target);

    static const std::shared_ptr<MTLRenderPipelineState>& pipelineState();
};
