#pragma once
// Gaussian blur of a texture. Small sigmas take the exact separable kernel; larger ones four
// running-sum box passes per axis, whose cost per pixel does not grow with sigma.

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
