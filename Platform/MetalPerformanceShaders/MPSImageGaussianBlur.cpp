#include "Platform/MetalPerformanceShaders/MPSImageGaussianBlur.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Platform/Foundation/Log.h"
#include "Platform/Metal/MTLParallel.h"

namespace {

constexpr int kExactRadiusLimit = 8;  // above this, box passes are cheaper than the kernel
constexpr int kColumnBlock = 16;

// One line of pixels (4 floats each) filtered in place.
class LineFilter {
public:
    LineFilter(float sigma, bool clampEdges) : clamp_(clampEdges) {
        const int radius = static_cast<int>(std::ceil(3 * sigma));
        if (radius <= kExactRadiusLimit) {
            for (int k = -radius; k <= radius; ++k) weights_.push_back(std::exp(-float(k * k) / (2 * sigma * sigma)));
            float total = 0;
            for (float w : weights_) total += w;
            for (float& w : weights_) w /= total;
        } else {
            // Three box widths whose combined variance matches sigma.
            const float ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
            int lower = static_cast<int>(std::floor(ideal));
            if (lower % 2 == 0) --lower;
            const int m = static_cast<int>(
                std::round((12 * sigma * sigma - 3 * lower * lower - 12 * lower - 9) / (-4.0f * lower - 4)));
            for (int i = 0; i < 3; ++i) boxRadii_.push_back(((i < m ? lower : lower + 2) - 1) / 2);
        }
    }

    void apply(float* line, int length, std::vector<float>& scratch) const {
        scratch.resize(static_cast<std::size_t>(length) * 4);
        if (!weights_.empty()) {
            convolve(line, scratch.data(), length);
            std::memcpy(line, scratch.data(), scratch.size() * sizeof(float));
            return;
        }
        for (int radius : boxRadii_) {
            box(line, scratch.data(), length, radius);
            std::memcpy(line, scratch.data(), scratch.size() * sizeof(float));
        }
    }

private:
    // Element i of the line, or a zero / edge pixel beyond it.
    const float* at(const float* line, int i, int length) const {
        static const float zero[4] = {0, 0, 0, 0};
        if (i < 0) return clamp_ ? line : zero;
        if (i >= length) return clamp_ ? line + (length - 1) * 4 : zero;
        return line + i * 4;
    }

    void convolve(const float* in, float* out, int length) const {
        const int radius = static_cast<int>(weights_.size() / 2);
        for (int i = 0; i < length; ++i) {
            float sum[4] = {0, 0, 0, 0};
            for (int k = -radius; k <= radius; ++k) {
                const float* p = at(in, i + k, length);
                const float w = weights_[k + radius];
                for (int c = 0; c < 4; ++c) sum[c] += p[c] * w;
            }
            std::memcpy(out + i * 4, sum, sizeof(sum));
        }
    }

    void box(const float* in, float* out, int length, int radius) const {
        const float scale = 1.0f / float(2 * radius + 1);
        double sum[4] = {0, 0, 0, 0};
        for (int k = -radius; k <= radius; ++k)
            for (int c = 0; c < 4; ++c) sum[c] += at(in, k, length)[c];
        for (int i = 0; i < length; ++i) {
            for (int c = 0; c < 4; ++c) out[i * 4 + c] = static_cast<float>(sum[c]) * scale;
            const float* enter = at(in, i + radius + 1, length);
            const float* leave = at(in, i - radius, length);
            for (int c = 0; c < 4; ++c) sum[c] += enter[c] - leave[c];
        }
    }

    bool clamp_;
    std::vector<float> weights_;
    std::vector<int> boxRadii_;
};

void blur(const MTLTexture& source, MTLTexture& destination, float sigma, bool clampEdges) {
    const int width = static_cast<int>(source.width()), height = static_cast<int>(source.height());
    std::vector<float> plane(static_cast<std::size_t>(width) * height * 4);
    const LineFilter filter(sigma, clampEdges);
    // Rows: read, filter horizontally.
    MTLParallel::forRows(0, height, 8, [&](int y0, int y1) {
        std::vector<float> scratch;
        for (int y = y0; y < y1; ++y) {
            float* line = plane.data() + static_cast<std::size_t>(y) * width * 4;
            for (int x = 0; x < width; ++x) {
                const simd_float4 c = source.read(x, y);
                line[x * 4] = c.x, line[x * 4 + 1] = c.y, line[x * 4 + 2] = c.z, line[x * 4 + 3] = c.w;
            }
            filter.apply(line, width, scratch);
        }
    });
    // Columns in blocks, gathered into contiguous lines, filtered vertically and written out.
    const int blocks = (width + kColumnBlock - 1) / kColumnBlock;
    MTLParallel::forRows(0, blocks, 1, [&](int b0, int b1) {
        std::vector<float> column(static_cast<std::size_t>(height) * 4), scratch;
        for (int b = b0; b < b1; ++b) {
            for (int x = b * kColumnBlock; x < std::min(width, (b + 1) * kColumnBlock); ++x) {
                for (int y = 0; y < height; ++y)
                    std::memcpy(&column[y * 4], &plane[(static_cast<std::size_t>(y) * width + x) * 4], 4 * sizeof(float));
                filter.apply(column.data(), height, scratch);
                for (int y = 0; y < height; ++y)
                    destination.write({column[y * 4], column[y * 4 + 1], column[y * 4 + 2], column[y * 4 + 3]}, x, y);
            }
        }
    });
}

}  // namespace

MPSImageGaussianBlur::MPSImageGaussianBlur(std::shared_ptr<MTLDevice> device, float sigma)
    : device_(std::move(device)), sigma_(sigma) {
    if (!(sigma >= 0) || !std::isfinite(sigma)) fatalError("MPSImageGaussianBlur: sigma must be finite and not negative");
}

void MPSImageGaussianBlur::encode(const std::shared_ptr<MTLCommandBuffer>& commandBuffer,
                                  const std::shared_ptr<MTLTexture>& source,
                                  const std::shared_ptr<MTLTexture>& destination) const {
    if (!source || !destination || source->width() != destination->width() ||
        source->height() != destination->height())
        fatalError("MPSImageGaussianBlur: textures of different sizes");
    const float sigma = sigma_;
    const bool clampEdges = edgeMode == MPSImageEdgeMode::clamp;
    commandBuffer->appendWork([source, destination, sigma, clampEdges] {
        if (sigma == 0) {
            for (std::size_t y = 0; y < source->height(); ++y)
                for (std::size_t x = 0; x < source->width(); ++x)
                    destination->write(source->read(long(x), long(y)), long(x), long(y));
            return;
        }
        blur(*source, *destination, sigma, clampEdges);
    });
}
