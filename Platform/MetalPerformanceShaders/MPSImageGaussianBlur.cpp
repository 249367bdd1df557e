/*
 * Blurs one 4-byte-pixel texture into another of the same size, choosing the method when the
 * queued work runs. Encoding checks the sizes and appends the work to the command buffer; the
 * static blur then copies for sigma 0, takes the floating-point path for unclamped edges or when
 * only general paths are allowed, and otherwise uses the fixed-point passes. Those passes need
 * separate storage, so a blur in place first copies its source.
 */
#include "Platform/MetalPerformanceShaders/MPSImageGaussianBlur.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "Platform/Foundation/Log.h"
#include "Platform/Metal/MTLParallel.h"
#include "Platform/Metal/MTLRasterizer.h"
#include "Platform/MetalPerformanceShaders/MPSGaussianRows.h"
#include "Platform/MetalPerformanceShaders/MPSReducedGaussian.h"

namespace {

// The texture's bytes as the filters take them; the const ones only to read, the others through
// the texture's writable rows, so that the write is seen.
cv::Mat matOf(std::uint8_t* bytes, const MTLTexture& texture) {
    // The matrix only borrows the texture's memory, with bytesPerRow as its stride, so writes to
    // it land in the texture and it must not outlive it.
    return cv::Mat(static_cast<int>(texture.height()), static_cast<int>(texture.width()), CV_8UC4, bytes,
                   texture.bytesPerRow());
}
cv::Mat matOf(const MTLTexture& texture) { return matOf(const_cast<std::uint8_t*>(texture.row(0)), texture); }
cv::Mat matOf(MTLTexture& texture) { return matOf(texture.row(0), texture); }

MPSImagePlane planeOf(std::uint8_t* bytes, const MTLTexture& texture) {
    return {bytes, texture.bytesPerRow(), static_cast<int>(texture.width()), static_cast<int>(texture.height())};
}
MPSImagePlane planeOf(const MTLTexture& texture) { return planeOf(const_cast<std::uint8_t*>(texture.row(0)), texture); }
MPSImagePlane planeOf(MTLTexture& texture) { return planeOf(texture.row(0), texture); }

void copy(const MTLTexture& source, MTLTexture& destination) {
    // Only the pixels are copied, not the padding at the end of a row, so the two textures may
    // have different strides.
    const std::size_t bytes = source.width() * source.bytesPerPixel();
    MTLParallel::forRows(0, static_cast<int>(source.height()), 16, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            std::memcpy(destination.row(static_cast<std::size_t>(y)), source.row(static_cast<std::size_t>(y)), bytes);
    });
}

// The kernel over 4 sigma in floats, rounded once: the reference the fixed-point passes are held to.
void blurExactly(const MTLTexture& source, MTLTexture& destination, float sigma, bool clampEdges) {
    // Sigma 1.5 gives radius 6 and a kernel of 13 by 13; OpenCV wants the size odd. Without
    // clamping, pixels outside the picture count as zero, so the edges fade.
    const int radius = static_cast<int>(std::ceil(4 * sigma));
    cv::Mat in, blurred;
    matOf(source).convertTo(in, CV_32F);
    cv::GaussianBlur(in, blurred, cv::Size(2 * radius + 1, 2 * radius + 1), sigma, sigma,
                     clampEdges ? cv::BORDER_REPLICATE : cv::BORDER_CONSTANT);
    // Size and type already match the result, so convertTo writes into the texture instead of
    // allocating. The source was converted into its own float matrix before, which lets both
    // textures be the same one.
    cv::Mat out = matOf(destination);
    blurred.convertTo(out, CV_8U);
}

// The clamped blur's own passes, which read the source while they write the destination.
void blurClamped(const MPSImagePlane& source, const MPSImagePlane& destination, float sigma) {
    // A factor below 2 means no shrinking: the blur then runs at full resolution.
    const int factor = MPSReducedGaussian::shrinkFactor(sigma);
    if (factor >= 2) return MPSReducedGaussian::blur(source, destination, sigma, factor);
    MPSGaussianRows::blur(source, destination, mps::gaussianTaps(sigma));
}

}  // namespace

MPSImageGaussianBlur::MPSImageGaussianBlur(std::shared_ptr<MTLDevice> device, float sigma)
    : device_(std::move(device)), sigma_(sigma) {
    // Written as a negation so that NaN, which fails every comparison, is caught along with
    // negative values.
    if (!(sigma >= 0) || !std::isfinite(sigma))
        fatalError("MPSImageGaussianBlur: sigma must be finite and not negative");
}

void MPSImageGaussianBlur::blur(const MTLTexture& source, MTLTexture& destination, float sigma,
                                MPSImageEdgeMode edgeMode) {
    // The matrices and planes made here describe four bytes per pixel and would misread any other
    // format.
    if (source.bytesPerPixel() != 4 || destination.bytesPerPixel() != 4)
        fatalError("MPSImageGaussianBlur: only 4-byte pixels are supported");
    if (sigma == 0) return copy(source, destination);
    const bool clampEdges = edgeMode == MPSImageEdgeMode::clamp;
    if (!clampEdges || MTLRasterizer::generalPathsOnly()) return blurExactly(source, destination, sigma, clampEdges);
    if (&source != &destination) return blurClamped(planeOf(source), planeOf(destination), sigma);
    // The copy keeps the source's stride, padding included, so the plane over it can use the same
    // bytesPerRow. It has to live until the blur returns, as the plane only points into it.
    std::vector<std::uint8_t> copied(source.bytesPerRow() * source.height());
    std::memcpy(copied.data(), source.row(0), copied.size());
    blurClamped({copied.data(), source.bytesPerRow(), planeOf(source).width, planeOf(source).height},
                planeOf(destination), sigma);
}

void MPSImageGaussianBlur::encode(const std::shared_ptr<MTLCommandBuffer>& commandBuffer,
                                  const std::shared_ptr<MTLTexture>& source,
                                  const std::shared_ptr<MTLTexture>& destination) const {
    if (!source || !destination || source->width() != destination->width() || source->height() != destination->height())
        fatalError("MPSImageGaussianBlur: textures of different sizes");
    // Sigma and edge mode are captured by value, so later changes to this object do not affect
    // work already encoded, and the object may be gone when it runs. The captured shared pointers
    // keep both textures alive until then.
    const float sigma = sigma_;
    const MPSImageEdgeMode mode = edgeMode;
    commandBuffer->appendWork([source, destination, sigma, mode] { blur(*source, *destination, sigma, mode); });
}
