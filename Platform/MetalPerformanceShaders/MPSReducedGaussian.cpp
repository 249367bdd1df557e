#include "Platform/MetalPerformanceShaders/MPSReducedGaussian.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Platform/Metal/MTLParallel.h"
#include "Platform/MetalPerformanceShaders/MPSGaussianTaps.h"
#include "Platform/MetalPerformanceShaders/MPSWords.h"

using namespace mps;

namespace {

// The least sigma left for the small picture: stretching it back linearly then stays within a
// level of the full-resolution result.
constexpr float kSmallSigma = 4.0f;

// The tent over the source pixels of one small pixel, which sits at k * i + (k - 1) / 2: offsets
// from k * i and their weights, in both forms.
struct Tent {
    int first;  // offset of weights[0]
    std::vector<double> weights;
    std::vector<std::uint16_t> fixed;
    double variance = 0;
};

Tent tentOf(int k) {
    Tent tent;
    const double centre = (k - 1) / 2.0;
    tent.first = static_cast<int>(std::ceil(centre - k + 1e-9));
    double sum = 0;
    for (int m = tent.first; m - centre < k; ++m) {
        tent.weights.push_back(k - std::fabs(m - centre));
        sum += tent.weights.back();
    }
    long total = 0;
    for (std::size_t t = 0; t < tent.weights.size(); ++t) {
        tent.weights[t] /= sum;
        const double d = tent.first + static_cast<int>(t) - centre;
        tent.variance += tent.weights[t] * d * d;
        tent.fixed.push_back(static_cast<std::uint16_t>(std::lround(tent.weights[t] * 65536)));
        total += tent.fixed.back();
    }
    tent.fixed[tent.weights.size() / 2] += static_cast<std::uint16_t>(65536 - total);  // flat stays flat
    return tent;
}

// The small picture, four floats per pixel. Its pixel i sits at k * (i - margin) + (k - 1) / 2 of
// the source: the margin holds the source's clamped edge, which a wide blur reaches far into.
struct Small {
    int width, height, margin, k;
    float* values;
    std::size_t size() const { return static_cast<std::size_t>(width) * height * 4; }
    float* row(int y) { return values + static_cast<std::size_t>(y) * width * 4; }
    // Small pixel i's tent is counted from source position origin() + k * i.
    int origin() const { return -k * margin; }
};

// Small row j: the tent down the source rows into a 16-bit line, then along it.
void shrinkRow(const MPSImagePlane& source, const Tent& tent, Small& small, int j, std::uint16_t* line) {
    const int k = small.k, values = source.width * 4, taps = static_cast<int>(tent.fixed.size());
    std::vector<const std::uint8_t*> rows(static_cast<std::size_t>(taps));
    for (int t = 0; t < taps; ++t)
        rows[t] = source.row(std::clamp(small.origin() + k * j + tent.first + t, 0, source.height - 1));
    // Row after row into the line, which stays in cache: each source row streams through once.
    const int whole = values / 8 * 8;
    std::fill(line, line + values, 0);
    for (int t = 0; t < taps; ++t) {
        const Words8 weight = splat(tent.fixed[t]);
        for (int n = 0; n < whole; n += 8)
            storeWords(line + n, loadWords(line + n) + mulhi(loadBytes(rows[t] + n), weight));
        for (int n = whole; n < values; ++n) line[n] += (unsigned(rows[t][n] << 8) * tent.fixed[t]) >> 16;
    }
    std::vector<float> across(tent.weights.size());
    for (int t = 0; t < taps; ++t) across[t] = static_cast<float>(tent.weights[t] / 256);  // out of 8.8 fixed point
    float* out = small.row(j);
    for (int i = 0; i < small.width; ++i) {
        float sum[4] = {};
        const int first = small.origin() + k * i + tent.first;
        for (int t = 0; t < taps; ++t) {
            const std::uint16_t* at = line + std::clamp(first + t, 0, source.width - 1) * 4;
            for (int c = 0; c < 4; ++c) sum[c] += across[t] * at[c];
        }
        for (int c = 0; c < 4; ++c) out[i * 4 + c] = sum[c];
    }
}

// Every small row whose taps all clamp to the same source row is that row's shrink: made once.
void shrink(const MPSImagePlane& source, const Tent& tent, Small& small) {
    const int k = small.k, last = static_cast<int>(tent.fixed.size()) - 1;
    int top = 0, bottom = small.height - 1;
    while (top + 1 < small.height && small.origin() + k * (top + 1) + tent.first + last <= 0) ++top;
    while (bottom - 1 > top && small.origin() + k * (bottom - 1) + tent.first >= source.height - 1) --bottom;
    MTLParallel::forRows(top, bottom + 1, 1, [&](int j0, int j1) {
        std::vector<std::uint16_t> line(static_cast<std::size_t>(source.width) * 4);
        for (int j = j0; j < j1; ++j) shrinkRow(source, tent, small, j, line.data());
    });
    const std::size_t bytes = static_cast<std::size_t>(small.width) * 4 * sizeof(float);
    for (int j = 0; j < top; ++j) std::memcpy(small.row(j), small.row(top), bytes);
    for (int j = bottom + 1; j < small.height; ++j) std::memcpy(small.row(j), small.row(bottom), bytes);
}

// Scratch that stays with the thread between blurs, so a slider's strokes take no fresh pages.
std::vector<float>& scratch(int which) {
    thread_local std::vector<float> buffers[2];
    return buffers[which];
}

// The exact Gaussian of the small picture, edges clamped, in place.
void blurSmall(Small& small, const SymmetricTaps& taps) {
    const int radius = taps.radius(), width = small.width, height = small.height;
    std::vector<float> w(taps.weights.begin(), taps.weights.end());
    std::vector<float>& storage = scratch(1);
    storage.resize(std::max(storage.size(), small.size()));
    Small across{width, height, small.margin, small.k, storage.data()};
    MTLParallel::forRows(0, height, 4, [&](int y0, int y1) {
        std::vector<float> padded(static_cast<std::size_t>(width + 2 * radius) * 4);
        for (int y = y0; y < y1; ++y) {
            const float* in = small.row(y);
            for (int x = -radius; x < width + radius; ++x)
                std::copy(in + std::clamp(x, 0, width - 1) * 4, in + std::clamp(x, 0, width - 1) * 4 + 4,
                          padded.begin() + (x + radius) * 4);
            float* out = across.row(y);
            const float* line = padded.data() + radius * 4;
            for (int n = 0; n < width * 4; ++n) out[n] = w[0] * line[n];
            for (int j = 1; j <= radius; ++j)
                for (int n = 0; n < width * 4; ++n) out[n] += w[j] * (line[n - 4 * j] + line[n + 4 * j]);
        }
    });
    MTLParallel::forRows(0, height, 4, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            float* out = small.row(y);
            const float* centre = across.row(y);
            for (int n = 0; n < width * 4; ++n) out[n] = w[0] * centre[n];
            for (int j = 1; j <= radius; ++j) {
                const float* up = across.row(std::max(0, y - j));
                const float* down = across.row(std::min(height - 1, y + j));
                for (int n = 0; n < width * 4; ++n) out[n] += w[j] * (up[n] + down[n]);
            }
        }
    });
}

// Where output position p falls between small pixels: the first one and the second's weight.
struct Between {
    int first, second;
    float fraction;
};

Between between(int p, int k, int margin, int size) {
    const float s = (p - (k - 1) / 2.0f) / static_cast<float>(k) + static_cast<float>(margin);
    const int whole = static_cast<int>(std::floor(s));
    return {std::clamp(whole, 0, size - 1), std::clamp(whole + 1, 0, size - 1), s - static_cast<float>(whole)};
}

// Two neighbouring output pixels of a row: the small pixels each lies between (value offsets) and
// the second ones' weights, in 1/65535.
struct StretchPair {
    int left[2], right[2];
    Words8 weight;
};

std::vector<StretchPair> stretchPairs(const Small& small, int width) {
    std::vector<StretchPair> pairs(static_cast<std::size_t>(width + 1) / 2);
    for (int x = 0; x < width; ++x) {
        const Between b = between(x, small.k, small.margin, small.width);
        StretchPair& pair = pairs[x / 2];
        pair.left[x % 2] = b.first * 4, pair.right[x % 2] = b.second * 4;
        const auto w = static_cast<std::uint16_t>(b.fraction * 65535.0f + 0.5f);
        for (int c = 0; c < 4; ++c) pair.weight[(x % 2) * 4 + c] = w;
        if (x == width - 1 && x % 2 == 0) pair.left[1] = pair.left[0], pair.right[1] = pair.right[0];
    }
    return pairs;
}

typedef std::uint64_t Halves __attribute__((vector_size(16)));

inline Words8 twoPixels(const std::uint16_t* line, const int* at) {
    std::uint64_t first, second;
    std::memcpy(&first, line + at[0], 8);
    std::memcpy(&second, line + at[1], 8);
    return Words8(Halves{first, second});
}

// Output row y: the two small rows mixed into a 16-bit line, then stretched along it.
void stretchRow(Small& small, int y, const std::vector<StretchPair>& pairs, std::uint16_t* line, std::uint8_t* out,
                int width) {
    const Between rows = between(y, small.k, small.margin, small.height);
    const float* top = small.row(rows.first);
    const float* bottom = small.row(rows.second);
    const float fy = rows.fraction;
    for (int n = 0; n < small.width * 4; ++n) {
        const float v = top[n] + (bottom[n] - top[n]) * fy;
        line[n] = static_cast<std::uint16_t>(std::clamp(v * 256.0f + 0.5f, 0.0f, 65535.0f));
    }
    const int whole = width / 2;
    for (int p = 0; p < whole; ++p) {
        const StretchPair& pair = pairs[p];
        const Words8 mixed = mulhi(twoPixels(line, pair.left), splat(0xFFFF) - pair.weight) +
                             mulhi(twoPixels(line, pair.right), pair.weight);
        storeBytes(out + p * 8, mixed);
    }
    if (width % 2 == 0) return;
    const StretchPair& pair = pairs[whole];
    std::uint8_t last[8];
    storeBytes(last, mulhi(twoPixels(line, pair.left), splat(0xFFFF) - pair.weight) +
                         mulhi(twoPixels(line, pair.right), pair.weight));
    std::memcpy(out + whole * 8, last, 4);
}

}  // namespace

int MPSReducedGaussian::shrinkFactor(float sigma) { return static_cast<int>(sigma / kSmallSigma); }

void MPSReducedGaussian::blur(const MPSImagePlane& source, const MPSImagePlane& destination, float sigma, int k) {
    const Tent tent = tentOf(k);
    // The tent blurs too: the small picture takes the rest of the variance.
    const double smallSigma = std::sqrt(std::max(sigma * double(sigma) - tent.variance, 0.25)) / k;
    const SymmetricTaps taps = gaussianTaps(smallSigma);
    const int margin = taps.radius() + 1;
    Small small{(source.width + k - 1) / k + 2 * margin, (source.height + k - 1) / k + 2 * margin, margin, k, nullptr};
    std::vector<float>& storage = scratch(0);
    storage.resize(std::max(storage.size(), small.size()));
    small.values = storage.data();
    shrink(source, tent, small);
    blurSmall(small, taps);
    const std::vector<StretchPair> pairs = stretchPairs(small, source.width);
    MTLParallel::forRows(0, source.height, 8, [&](int y0, int y1) {
        std::vector<std::uint16_t> line(static_cast<std::size_t>(small.width) * 4);
        for (int y = y0; y < y1; ++y) stretchRow(small, y, pairs, line.data(), destination.row(y), source.width);
    });
}
