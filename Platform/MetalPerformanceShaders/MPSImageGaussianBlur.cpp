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
// Wide clamped blurs run on a picture shrunk so that the remaining sigma is about this, at most
// by this factor.
constexpr float kShrunkSigma = 8.0f;
constexpr int kMaximumShrink = 8;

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

// One box pass along a line of Lanes interleaved floats per position, over positions
// [from, to) of `in`; positions within `radius` of the range are read. A fixed lane count
// lets the compiler keep the running sums in vector registers.
template <int Lanes>
void boxLine(const float* in, float* out, int from, int to, int radius) {
    const float scale = 1.0f / float(2 * radius + 1);
    float sum[Lanes] = {};
    for (int k = from - radius; k <= from + radius; ++k)
        for (int c = 0; c < Lanes; ++c) sum[c] += in[static_cast<std::ptrdiff_t>(k) * Lanes + c];
    for (int c = 0; c < Lanes; ++c) out[static_cast<std::ptrdiff_t>(from) * Lanes + c] = sum[c] * scale;
    for (int i = from + 1; i < to; ++i) {
        float* o = out + static_cast<std::ptrdiff_t>(i) * Lanes;
        const float* enter = in + static_cast<std::ptrdiff_t>(i + radius) * Lanes;
        const float* leave = in + static_cast<std::ptrdiff_t>(i - radius - 1) * Lanes;
        for (int c = 0; c < Lanes; ++c) {
            sum[c] += enter[c] - leave[c];
            o[c] = sum[c] * scale;
        }
    }
}

// The boxes along a line padded by `pad` positions on each side (edge values or zeros).
// Every pass works on the extended line, so the result is the filter of the extended
// line, as one Gaussian over a clamped or zero border would give; the middle ends up blurred.
template <int Lanes>
void boxesAlong(std::vector<float>& line, std::vector<float>& scratch, int length, int pad,
                const std::vector<int>& radii, bool clampEdges) {
    float* start = line.data() + static_cast<std::ptrdiff_t>(pad) * Lanes;
    float* end = start + static_cast<std::ptrdiff_t>(length - 1) * Lanes;
    for (int k = 1; k <= pad; ++k)
        for (int c = 0; c < Lanes; ++c) {
            start[-k * Lanes + c] = clampEdges ? start[c] : 0.0f;
            end[k * Lanes + c] = clampEdges ? end[c] : 0.0f;
        }
    float* in = line.data();
    float* out = scratch.data();
    int reach = 0;  // positions at each end the passes so far could not compute
    for (int radius : radii) {
        reach += radius;
        boxLine<Lanes>(in, out, reach, length + 2 * pad - reach, radius);
        std::swap(in, out);
    }
    if (in != line.data())
        std::memcpy(start, in + static_cast<std::ptrdiff_t>(pad) * Lanes, static_cast<std::size_t>(length) * Lanes * sizeof(float));
}

inline std::uint8_t toByte(float v) { return static_cast<std::uint8_t>(std::min(255.0f, std::max(0.0f, v + 0.5f))); }

// Rows go in groups, interleaved so that one position holds the pixel of every row of the
// group; columns go in strips of neighbouring pixels. Either way the sums run over whole
// vectors and every row of the texture is read and written contiguously.
constexpr int kRowGroup = 8;
constexpr int kRowLanes = kRowGroup * 4, kColumnLanes = kStripWidth * 4;

// A plane of 4-byte pixels: the texture's rows or an OpenCV matrix's.
struct Plane {
    std::uint8_t* bytes;
    std::size_t stride;
    std::uint8_t* row(int y) const { return bytes + static_cast<std::size_t>(y) * stride; }
};

void boxBlur(const Plane& source, const Plane& destination, int width, int height, float sigma, bool clampEdges) {
    const std::vector<int> radii = boxRadii(sigma);
    int pad = 1;
    for (int radius : radii) pad += radius;
    const int groups = (height + kRowGroup - 1) / kRowGroup;
    MTLParallel::forRows(0, groups, 1, [&](int g0, int g1) {
        std::vector<float> line(static_cast<std::size_t>(width + 2 * pad) * kRowLanes), scratch(line.size());
        for (int g = g0; g < g1; ++g) {
            const int y0 = g * kRowGroup, rows = std::min(kRowGroup, height - y0);
            for (int r = 0; r < rows; ++r) {
                const std::uint8_t* in = source.row(y0 + r);
                float* at = line.data() + static_cast<std::ptrdiff_t>(pad) * kRowLanes + r * 4;
                for (int x = 0; x < width; ++x)
                    for (int c = 0; c < 4; ++c) at[x * kRowLanes + c] = in[x * 4 + c];
            }
            boxesAlong<kRowLanes>(line, scratch, width, pad, radii, clampEdges);
            for (int r = 0; r < rows; ++r) {
                std::uint8_t* out = destination.row(y0 + r);
                const float* at = line.data() + static_cast<std::ptrdiff_t>(pad) * kRowLanes + r * 4;
                for (int x = 0; x < width; ++x)
                    for (int c = 0; c < 4; ++c) out[x * 4 + c] = toByte(at[x * kRowLanes + c]);
            }
        }
    });
    const int strips = (width + kStripWidth - 1) / kStripWidth;
    MTLParallel::forRows(0, strips, 1, [&](int s0, int s1) {
        std::vector<float> line(static_cast<std::size_t>(height + 2 * pad) * kColumnLanes), scratch(line.size());
        for (int s = s0; s < s1; ++s) {
            const int x0 = s * kStripWidth, count = std::min(kStripWidth, width - x0) * 4;
            for (int y = 0; y < height; ++y) {
                const std::uint8_t* in = destination.row(y) + x0 * 4;
                float* at = line.data() + static_cast<std::ptrdiff_t>(pad + y) * kColumnLanes;
                for (int i = 0; i < count; ++i) at[i] = in[i];
            }
            boxesAlong<kColumnLanes>(line, scratch, height, pad, radii, clampEdges);
            for (int y = 0; y < height; ++y) {
                std::uint8_t* out = destination.row(y) + x0 * 4;
                const float* at = line.data() + static_cast<std::ptrdiff_t>(pad + y) * kColumnLanes;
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
    cv::Mat out = matOf(destination);
    if (sigma >= kBoxSigmaLimit && clampEdges) {
        // A wide blur keeps no detail finer than a few pixels: blur a picture shrunk by k with
        // sigma / k and stretch it back, so the work stays about the same for every sigma.
        const int k = std::max(1, std::min(kMaximumShrink, static_cast<int>(sigma / kShrunkSigma)));
        const cv::Size shrunk((out.cols + k - 1) / k, (out.rows + k - 1) / k);
        cv::Mat small, blurred(shrunk, CV_8UC4);
        cv::resize(matOf(source), small, shrunk, 0, 0, cv::INTER_AREA);
        boxBlur({small.data, small.step}, {blurred.data, blurred.step}, shrunk.width, shrunk.height,
                sigma / static_cast<float>(k), true);
        cv::resize(blurred, out, out.size(), 0, 0, cv::INTER_LINEAR);
        return;
    }
    if (sigma >= kBoxSigmaLimit) {
        const Plane in{const_cast<std::uint8_t*>(source.row(0)), source.bytesPerRow()};
        return boxBlur(in, {destination.row(0), destination.bytesPerRow()}, out.cols, out.rows, sigma, false);
    }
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
