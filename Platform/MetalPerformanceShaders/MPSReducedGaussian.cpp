#include "Platform/MetalPerformanceShaders/MPSReducedGaussian.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Platform/Metal/MTLParallel.h"
#include "Platform/MetalPerformanceShaders/MPSBlurSteps.h"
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

typedef std::uint64_t Halves __attribute__((vector_size(16)));

// The small picture in 8.8 fixed point. Its pixel i sits at k * (i - margin) + (k - 1) / 2 of the
// source: the margin holds the source's clamped edge, which a wide blur reaches far into.
struct Small {
    int width, height, margin, k;
    std::uint16_t* values;
    std::size_t size() const { return static_cast<std::size_t>(width) * height * 4; }
    std::uint16_t* row(int y) const { return values + static_cast<std::size_t>(y) * width * 4; }
    // Small pixel i's tent is counted from source position origin() + k * i.
    int origin() const { return -k * margin; }
};

// Two pixels' values, at value offsets first and second of a line.
inline Words8 twoPixels(const std::uint16_t* line, int first, int second) {
    std::uint64_t a, b;
    std::memcpy(&a, line + first, 8);
    std::memcpy(&b, line + second, 8);
    return Words8(Halves{a, b});
}

// Small row j: the tent down the source rows into a 16-bit line, then along it, two small pixels
// at a time.
void shrinkRow(const MPSImagePlane& source, const Tent& tent, const Small& small, int j, std::uint16_t* line,
               std::uint16_t* out) {
    const int k = small.k, taps = static_cast<int>(tent.fixed.size());
    const std::uint8_t* rows[64];
    std::vector<const std::uint8_t*> many;
    const std::uint8_t** at = rows;
    if (taps > 64) many.resize(static_cast<std::size_t>(taps)), at = many.data();
    for (int t = 0; t < taps; ++t)
        at[t] = source.row(std::clamp(small.origin() + k * j + tent.first + t, 0, source.height - 1));
    weightedRows(at, tent.fixed.data(), taps, source.width * 4, line);
    const Words8 start = splat(static_cast<std::uint16_t>(taps / 2));
    for (int i = 0; i < small.width; i += 2) {
        const int second = std::min(i + 1, small.width - 1);
        const int a = small.origin() + k * i + tent.first, b = small.origin() + k * second + tent.first;
        Words8 sum = start;
        if (a >= 0 && b + taps <= source.width) {
            for (int t = 0; t < taps; ++t)
                sum += mulhi(twoPixels(line, (a + t) * 4, (b + t) * 4), splat(tent.fixed[t]));
        } else {
            const auto edge = [&](int p) { return std::clamp(p, 0, source.width - 1) * 4; };
            for (int t = 0; t < taps; ++t)
                sum += mulhi(twoPixels(line, edge(a + t), edge(b + t)), splat(tent.fixed[t]));
        }
        std::uint16_t pair[8];
        storeWords(pair, sum);
        std::memcpy(out + i * 4, pair, (second > i ? 8 : 4) * sizeof(std::uint16_t));
    }
}

// The small rows shrunk and filtered along by the small picture's Gaussian. Every small row whose
// taps all clamp to the same source row is that row's: made once.
void shrinkAlong(const MPSImagePlane& source, const Tent& tent, const std::vector<std::uint16_t>& w, Small& small) {
    const int k = small.k, last = static_cast<int>(tent.fixed.size()) - 1, radius = static_cast<int>(w.size()) - 1;
    int top = 0, bottom = small.height - 1;
    while (top + 1 < small.height && small.origin() + k * (top + 1) + tent.first + last <= 0) ++top;
    while (bottom - 1 > top && small.origin() + k * (bottom - 1) + tent.first >= source.height - 1) --bottom;
    MTLParallel::forRows(top, bottom + 1, 1, [&](int j0, int j1) {
        thread_local std::vector<std::uint16_t> line, padded;
        line.resize(static_cast<std::size_t>(source.width) * 4);
        std::uint16_t* centre = paddedLine(padded, small.width, radius);
        for (int j = j0; j < j1; ++j) {
            shrinkRow(source, tent, small, j, line.data(), centre);
            padEdges(centre - radius * 4, small.width, radius);
            rowFilter(centre, w.data(), radius, small.width * 4, small.row(j));
        }
    });
    const std::size_t bytes = static_cast<std::size_t>(small.width) * 4 * sizeof(std::uint16_t);
    for (int j = 0; j < top; ++j) std::memcpy(small.row(j), small.row(top), bytes);
    for (int j = bottom + 1; j < small.height; ++j) std::memcpy(small.row(j), small.row(bottom), bytes);
}

// Scratch that stays with the thread between blurs, so a slider's strokes take no fresh pages.
std::vector<std::uint16_t>& scratch() {
    thread_local std::vector<std::uint16_t> buffer;
    return buffer;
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

inline std::uint16_t weightOf(float fraction) { return static_cast<std::uint16_t>(fraction * 65535.0f + 0.5f); }

// Where each output column falls between small pixels: value offsets and the second's weight.
struct Stretch {
    std::vector<int> left, right;
    std::vector<std::uint16_t> weight;
};

// Made once per size and factor: the same slider's strokes share it.
const Stretch& stretchOf(const Small& small, int width) {
    thread_local Stretch s;
    thread_local int key[4] = {};
    const int now[4] = {small.k, small.margin, small.width, width};
    if (std::equal(now, now + 4, key)) return s;
    std::copy(now, now + 4, key);
    s = Stretch{};
    for (int x = 0; x < width; ++x) {
        const Between b = between(x, small.k, small.margin, small.width);
        s.left.push_back(b.first * 4), s.right.push_back(b.second * 4), s.weight.push_back(weightOf(b.fraction));
    }
    return s;
}

// A small row stretched along to the output's width, in 8.8 fixed point, two pixels at a time.
void stretchAlong(const std::uint16_t* in, const Stretch& stretch, int width, std::uint16_t* out) {
    for (int x = 0; x < width; x += 2) {
        const int second = std::min(x + 1, width - 1);
        const Words8 w =
            Words8(Halves{stretch.weight[x] * 0x0001000100010001ull, stretch.weight[second] * 0x0001000100010001ull});
        const Words8 mixed = mulhi(twoPixels(in, stretch.left[x], stretch.left[second]), splat(0xFFFF) - w) +
                             mulhi(twoPixels(in, stretch.right[x], stretch.right[second]), w);
        std::uint16_t pair[8];
        storeWords(pair, mixed);
        std::memcpy(out + x * 4, pair, (second > x ? 8 : 4) * sizeof(std::uint16_t));
    }
}

// Output rows [y0, y1): the small rows they fall between, each filtered down by the small
// picture's Gaussian and stretched along once, mixed down.
void stretchBand(const Small& small, const std::vector<std::uint16_t>& w, const Stretch& stretch,
                 const MPSImagePlane& destination, int y0, int y1) {
    const int width = destination.width, values = width * 4, radius = static_cast<int>(w.size()) - 1;
    thread_local std::vector<std::uint16_t> lines, blurred;
    thread_local std::vector<const std::uint16_t*> above, below;
    lines.resize(static_cast<std::size_t>(values) * 2);
    blurred.resize(static_cast<std::size_t>(small.width) * 4);
    above.resize(static_cast<std::size_t>(radius) + 1), below.resize(above.size());
    int held[2] = {-1, -1};
    const auto along = [&](int j) {
        std::uint16_t* line = lines.data() + static_cast<std::size_t>(j & 1) * values;
        if (held[j & 1] == j) return line;
        for (int t = 1; t <= radius; ++t)
            above[t] = small.row(std::max(0, j - t)), below[t] = small.row(std::min(small.height - 1, j + t));
        columnFilter(small.row(j), above.data(), below.data(), w.data(), radius, small.width * 4, blurred.data());
        stretchAlong(blurred.data(), stretch, width, line);
        held[j & 1] = j;
        return line;
    };
    for (int y = y0; y < y1; ++y) {
        const Between rows = between(y, small.k, small.margin, small.height);
        const std::uint16_t* top = along(rows.first);
        const std::uint16_t* bottom = rows.second == rows.first ? top : along(rows.second);
        mixRows(top, bottom, weightOf(rows.fraction), values, destination.row(y));
    }
}

}  // namespace

int MPSReducedGaussian::shrinkFactor(float sigma) { return static_cast<int>(sigma / kSmallSigma); }

void MPSReducedGaussian::blur(const MPSImagePlane& source, const MPSImagePlane& destination, float sigma, int k) {
    const Tent tent = tentOf(k);
    // The tent blurs too: the small picture takes the rest of the variance.
    const double smallSigma = std::sqrt(std::max(sigma * double(sigma) - tent.variance, 0.25)) / k;
    const SymmetricTaps taps = gaussianTaps(smallSigma);
    const std::vector<std::uint16_t> w = taps.fixedPoint();
    const int margin = taps.radius() + 1;
    Small small{(source.width + k - 1) / k + 2 * margin, (source.height + k - 1) / k + 2 * margin, margin, k, nullptr};
    std::vector<std::uint16_t>& storage = scratch();
    storage.resize(std::max(storage.size(), small.size()));
    small.values = storage.data();
    // Two passes over the rows: the source read once, the destination written once.
    shrinkAlong(source, tent, w, small);
    const Stretch& stretch = stretchOf(small, source.width);
    MTLParallel::forRows(0, source.height, 8,
                         [&](int y0, int y1) { stretchBand(small, w, stretch, destination, y0, y1); });
}
