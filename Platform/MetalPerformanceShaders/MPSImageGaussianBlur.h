#pragma once
// Gaussian blur of a texture. Clamped edges take the fixed-point passes: the separable kernel at
// full resolution for small sigmas, a shrunk picture for wide ones, so the cost per pixel stays
// about the same for every sigma. Zero edges, and the general paths, take the exact kernel in floats.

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
    // The same work at once on the calling thread (and the row pool).
    static void blur(const MTLTexture& source, MTLTexture& destination, float sigma, MPSImageEdgeMode edgeMode);

private:
    std::shared_ptr<MTLDevice> device_;
    float sigma_;
};
