#include "Platform/MetalPerformanceShaders/MPSImageGaussianBlur.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "Platform/Foundation/Log.h"
#include "Platform/Metal/MTLParallel.h"

namespace {

// Below this the three boxes are too coarse to pass for a Gaussian; the exact kernel is cheap there.
constexpr float kBoxSigmaLimit = 3.0f;
// Columns a vertical pass carries at once: two cache lines of pixels per row.
constexpr int kStripWidth = 32;

cv::Mat matOf(const MTLTexture& texture) {
    return cv::Mat(static_cast<int>(texture.height()), static_cast<int>(texture.width()), CV_8UC4,
                   const_cast<std::uint8_t*>(texture.row(0)), texture.bytesPerRow());
}

// Four boxes: three leave corners of sharp edges a level or more off a true Gaussian.
constexpr int kBoxes = 4;

// Radii of the box filters whose combined variance matches sigma.
std::vector<int> boxRadii(float sigma) {
    const double n = kBoxes, variance = 12.0 * sigma * sigma;
    int lower = static_cast<int>(std::floor(std::sqrt(variance / n + 1)));
    if (lower % 2 == 0) --lower;
    const int m = static_cast<int>(std::round((variance - n * lower * lower - 4 * n * lower - 3 * n) / (-4.0 * lower - 4)));
    std::vector<int> radii;
    for (int i = 0; i < kBoxes; ++i) radii.push_back(((i < m ? lower : lower + 2) - 1) / 2);
    return radii;
}

// One box pass along a line of `lanes` interleaved floats per position, over positions
// [from, to) of `in`; positions within `radius` of the range are read.
void boxLine(const float* in, float* out, int from, int to, int lanes, int radius) {
    const float scale = 1.0f / float(2 * radius + 1);
    std::vector<float> sum(static_cast<std::size_t>(lanes), 0.0f);
    for (int k = from - radius; k <= from + radius; ++k)
        for (int c = 0; c < lanes; ++c) sum[c] += in[static_cast<std::ptrdiff_t>(k) * lanes + c];
    for (int c = 0; c < lanes; ++c) out[static_cast<std::ptrdiff_t>(from) * lanes + c] = sum[c] * scale;
    for (int i = from + 1; i < to; ++i) {
        float* o = out + static_cast<std::ptrdiff_t>(i) * lanes;
        const float* enter = in + static_cast<std::ptrdiff_t>(i + radius) * lanes;
        const float* leave = in + static_cast<std::ptrdiff_t>(i - radius - 1) * lanes;
        for (int c = 0; c < lanes; ++c) {
            sum[c] += enter[c] - leave[c];
            o[c] = sum[c] * scale;
        }
    }
}

// The boxes along a line padded by `pad` positions on each side (edge values or zeros).
// Every pass works on the extended line, so the result is the filter of the extended
// line, as one Gaussian over a clamped or zero border would give; the middle ends up blurred.
void boxesAlong(std::vector<float>& line, std::vector<float>& scratch, int length, int lanes, int pad,
                const std::vector<int>& radii, bool clampEdges) {
    float* start = line.data() + static_cast<std::ptrdiff_t>(pad) * lanes;
    float* end = start + static_cast<std::ptrdiff_t>(length - 1) * lanes;
    for (int k = 1; k <= pad; ++k)
        for (int c = 0; c < lanes; ++c) {
            start[-k * lanes + c] = clampEdges ? start[c] : 0.0f;
            end[k * lanes + c] = clampEdges ? end[c] : 0.0f;
        }
    float* in = line.data();
    float* out = scratch.data();
    int reach = 0;  // positions at each end the passes so far could not compute
    for (int radius : radii) {
        reach += radius;
        boxLine(in, out, reach, length + 2 * pad - reach, lanes, radius);
        std::swap(in, out);
    }
    if (in != line.data())
        std::memcpy(start, in + static_cast<std::ptrdiff_t>(pad) * lanes, static_cast<std::size_t>(length) * lanes * sizeof(float));
}

inline std::uint8_t toByte(float v) { return static_cast<std::uint8_t>(std::min(255.0f, std::max(0.0f, v + 0.5f))); }

void boxBlur(const MTLTexture& source, MTLTexture& destination, float sigma, bool clampEdges) {
    const int width = static_cast<int>(source.width()), height = static_cast<int>(source.height());
    const std::vector<int> radii = boxRadii(sigma);
    int pad = 1;
    for (int radius : radii) pad += radius;
    // Rows: each line of bytes to floats, three boxes, back to bytes in the destination.
    MTLParallel::forRows(0, height, 4, [&](int y0, int y1) {
        std::vector<float> line(static_cast<std::size_t>(width + 2 * pad) * 4), scratch(line.size());
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* in = source.row(static_cast<std::size_t>(y));
            float* middle = line.data() + pad * 4;
            for (int i = 0; i < width * 4; ++i) middle[i] = in[i];
            boxesAlong(line, scratch, width, 4, pad, radii, clampEdges);
            std::uint8_t* out = destination.row(static_cast<std::size_t>(y));
            for (int i = 0; i < width * 4; ++i) out[i] = toByte(middle[i]);
        }
    });
    // Columns: strips of neighbouring columns walk down together, so each row read is contiguous.
    const int strips = (width + kStripWidth - 1) / kStripWidth;
    MTLParallel::forRows(0, strips, 1, [&](int s0, int s1) {
        const int lanes = kStripWidth * 4;
        std::vector<float> line(static_cast<std::size_t>(height + 2 * pad) * lanes), scratch(line.size());
        for (int s = s0; s < s1; ++s) {
            const int x0 = s * kStripWidth, count = std::min(kStripWidth, width - x0) * 4;
            for (int y = 0; y < height; ++y) {
                const std::uint8_t* in = destination.row(static_cast<std::size_t>(y)) + x0 * 4;
                float* at = line.data() + static_cast<std::ptrdiff_t>(pad + y) * lanes;
                for (int i = 0; i < count; ++i) at[i] = in[i];
            }
            boxesAlong(line, scratch, height, lanes, pad, radii, clampEdges);
            for (int y = 0; y < height; ++y) {
                std::uint8_t* out = destination.row(static_cast<std::size_t>(y)) + x0 * 4;
                const float* at = line.data() + static_cast<std::ptrdiff_t>(pad + y) * lanes;
                for (int i = 0; i < count; ++i) out[i] = toByte(at[i]);
            }
        }
    });
}

void copy(const MTLTexture& source, MTLTexture& destination) {
    const std::size_t bytes = source.width() * source.bytesPerPixel();
    MTLParallel::forRows(0, static_cast<int>(source.height()), 16, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            std::memcpy(destination.row(static_cast<std::size_t>(y)), source.row(static_cast<std::size_t>(y)), bytes);
    });
}

}  // namespace

MPSImageGaussianBlur::MPSImageGaussianBlur(std::shared_ptr<MTLDevice> device, float sigma)
    : device_(std::move(device)), sigma_(sigma) {
    if (!(sigma >= 0) || !std::isfinite(sigma)) fatalError("MPSImageGaussianBlur: sigma must be finite and not negative");
}

void MPSImageGaussianBlur::blur(const MTLTexture& source, MTLTexture& destination, float sigma,
                                MPSImageEdgeMode edgeMode) {
    if (source.bytesPerPixel() != 4 || destination.bytesPerPixel() != 4)
        fatalError("MPSImageGaussianBlur: only 4-byte pixels are supported");
    if (sigma == 0) return copy(source, destination);
    const bool clampEdges = edgeMode == MPSImageEdgeMode::clamp;
    if (sigma >= kBoxSigmaLimit) return boxBlur(source, destination, sigma, clampEdges);
    cv::Mat out = matOf(destination);
    cv::GaussianBlur(matOf(source), out, cv::Size(0, 0), sigma, sigma,
                     clampEdges ? cv::BORDER_REPLICATE : cv::BORDER_CONSTANT);
}

void MPSImageGaussianBlur::encode(const std::shared_ptr<MTLCommandBuffer>& commandBuffer,
                                  const std::shared_ptr<MTLTexture>& source,
                                  const std::shared_ptr<MTLTexture>& destination) const {
    if (!source || !destination || source->width() != destination->width() ||
        source->height() != destination->height())
        fatalError("MPSImageGaussianBlur: textures of different sizes");
    const float sigma = sigma_;
    const MPSImageEdgeMode mode = edgeMode;
    commandBuffer->appendWork([source, destination, sigma, mode] { blur(*source, *destination, sigma, mode); });
}
