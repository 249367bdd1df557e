#pragma once
// Gaussian blur of a texture: exact separable kernels for small sigmas, three box passes per
// axis (a close approximation at constant cost per pixel) for large ones.

#include <memory>

#include "Platform/Metal/MTLCommandBuffer.h"
#include "Platform/Metal/MTLDevice.h"
#include "Platform/Metal/MTLTexture.h"

enum class MPSImageEdgeMode { zero, clamp };

class MPSImageGaussianBlur {
public:
    MPSImageGaussianBlur(std::shared_ptr<MTLDevice> device, float sigma);

    float sigma() const { return sigma_; }
    MPSImageEdgeMode edgeMode = MPSImageEdgeMode::zero;

    // Blurs source into destination (same size, 4-byte pixels) when the buffer runs; sigma 0 copies.
    void encode(const std::shared_ptr<MTLCommandBuffer>& commandBuffer, const std::shared_ptr<MTLTexture>& source,
                const std::shared_ptr<MTLTexture>& destination) const;

private:
    std::shared_ptr<MTLDevice> device_;
    float sigma_;
};
