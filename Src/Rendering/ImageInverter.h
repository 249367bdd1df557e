#pragma once
// Inverts the colours of a picture (a person mask white on the person becomes black on it).

#include <memory>

#include "Platform/Metal/Metal.h"

class UIImage;

class ImageInverter {
public:
    virtual ~ImageInverter() = default;
    // Null when the kernel is unavailable or the picture cannot become a texture.
    virtual std::shared_ptr<UIImage> invert(const std::shared_ptr<UIImage>& picture);
    static const std::shared_ptr<MTLComputePipelineState>& pipelineState();
};
