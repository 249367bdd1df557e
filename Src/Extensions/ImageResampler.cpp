/*
 * Scales premultiplied RGBA bitmaps with a separable Lanczos filter, so the cost grows with the
 * filter's width rather than its area. contributions() runs once per axis and works out, for each
 * output index, which input pixels count and how much. resampleLanczos() applies the column
 * weights to each input row and keeps floats, then blends whole rows of that result with the row
 * weights. Rounding to bytes happens once, at the end, so the two passes do not add up rounding
 * errors.
 */
#include "Src/Extensions/ImageResampler.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kLobes = 3;

// A sinc windowed by a wider sinc. The formula is 0/0 at x = 0, hence the separate 1 there. For
// example, lanczos(0.5) = 3 × 1 × 0.5 / 2.467, about 0.61.
double lanczos(double x) {
    if (x == 0) return 1;
    if (std::abs(x) >= kLobes) return 0;
    const double px = M_PI * x;
    return kLobes * std::sin(px) * std::sin(px / kLobes) / (px * px);
}

// For each output index: the first input index and its normalised weights.
struct Contributions {
    std::vector<int> first;
    std::vector<std::vector<float>> weights;
};

// Both sizes must be positive. Example for 8 inputs and 4 outputs: scale is 0.5, so support is 6;
// output 0 has its centre at 0.5 and takes inputs 0 to 7 after clipping.
Contributions contributions(int inSize, int outSize) {
    Contributions result;
    result.first.resize(outSize);
    result.weights.resize(outSize);
    const double scale = static_cast<double>(outSize) / inSize;
    // Downscaling widens the filter so that every input pixel contributes.
    const double support = scale < 1 ? kLobes / scale : kLobes;
    const double filterScale = scale < 1 ? scale : 1;
    for (int o = 0; o < outSize; ++o) {
        // Pixel centres sit at half positions; the two halves keep the picture from shifting when
        // it is scaled.
        const double center = (o + 0.5) / scale - 0.5;
        const int lo = std::max(0, static_cast<int>(std::floor(center - support)));
        const int hi = std::min(inSize - 1, static_cast<int>(std::ceil(center + support)));
        double sum = 0;
        auto& w = result.weights[o];
        for (int i = lo; i <= hi; ++i) {
            const double weight = lanczos((i - center) * filterScale);
            w.push_back(static_cast<float>(weight));
            sum += weight;
        }
        // Weights that sum to 1 keep flat areas at their brightness, also at the edges where the
        // window is cut short.
        if (sum != 0) for (auto& value : w) value = static_cast<float>(value / sum);
        result.first[o] = lo;
    }
    return result;
}

// The filter's negative lobes can push a sum below 0 or above 255. Adding 0.5 after the clamp
// rounds to nearest, and 255.5 still truncates to 255.
std::uint8_t clampByte(float value) { return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 255.0f) + 0.5f); }

}  // namespace

CGImageRef resampleLanczos(const CGImage& source, int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    const int inW = source.width(), inH = source.height();
    // At the same size every Lanczos weight but the centre's is zero: the filter is a copy.
    if (width == inW && height == inH) return CGImage::create(width, height, source.data(), source.bytesPerRow());
    const auto horizontal = contributions(inW, width);
    const auto vertical = contributions(inH, height);

    // Horizontal pass into floats, then vertical pass into bytes.
    std::vector<float> middle(static_cast<std::size_t>(width) * inH * 4);
    for (int y = 0; y < inH; ++y) {
        const std::uint8_t* row = source.row(y);
        float* out = middle.data() + static_cast<std::size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            float acc[4] = {0, 0, 0, 0};
            const auto& w = horizontal.weights[x];
            const std::uint8_t* px = row + static_cast<std::size_t>(horizontal.first[x]) * 4;
            for (std::size_t k = 0; k < w.size(); ++k, px += 4)
                for (int c = 0; c < 4; ++c) acc[c] += w[k] * px[c];
            std::copy(acc, acc + 4, out + static_cast<std::size_t>(x) * 4);
        }
    }
    // Whole rows at a time, so that the inner loop walks memory in order.
    const std::size_t rowFloats = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> pixels(rowFloats * height);
    std::vector<float> acc(rowFloats);
    for (int y = 0; y < height; ++y) {
        std::fill(acc.begin(), acc.end(), 0.0f);
        const auto& w = vertical.weights[y];
        for (std::size_t k = 0; k < w.size(); ++k) {
            const float weight = w[k];
            // Row k of the weights belongs to input row first + k; the horizontal pass has already
            // made these rows as wide as the output.
            const float* src = middle.data() + (vertical.first[y] + k) * rowFloats;
            for (std::size_t i = 0; i < rowFloats; ++i) acc[i] += weight * src[i];
        }
        std::uint8_t* out = pixels.data() + static_cast<std::size_t>(y) * rowFloats;
        for (std::size_t i = 0; i < rowFloats; i += 4) {
            // Premultiplied colour never exceeds alpha.
            const std::uint8_t alpha = clampByte(acc[i + 3]);
            for (int c = 0; c < 3; ++c) out[i + c] = std::min(clampByte(acc[i + c]), alpha);
            out[i + 3] = alpha;
        }
    }
    return CGImage::create(width, height, std::move(pixels));
}
