#include "Platform/MetalPerformanceShaders/MPSGaussianRows.h"

#include <algorithm>
#include <vector>

#include "Platform/Metal/MTLParallel.h"
#include "Platform/MetalPerformanceShaders/MPSGaussianRowsWide.h"
#include "Platform/MetalPerformanceShaders/MPSWords.h"

using namespace mps;

#if defined(__x86_64__)
bool MPSGaussianRowsWide::available() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}
#endif

namespace {

// The vector steps one value at a time, for the last values of a row.
inline unsigned mulhi1(unsigned v, unsigned w) { return (v * w) >> 16; }
inline unsigned average1(unsigned a, unsigned b) { return (a + b + 1) >> 1; }
inline std::uint8_t byte1(unsigned v) { return static_cast<std::uint8_t>(std::min(65535u, v + 128) >> 8); }

// Column filter of row y into line (8.8 fixed point, width * 4 values).
void columns(const MPSImagePlane& source, int y, const std::vector<std::uint16_t>& w, std::uint16_t* line) {
    const int radius = static_cast<int>(w.size()) - 1, values = source.width * 4;
    std::vector<const std::uint8_t*> above(static_cast<std::size_t>(radius) + 1), below(above.size());
    for (int j = 1; j <= radius; ++j) {
        above[j] = source.row(std::max(0, y - j));
        below[j] = source.row(std::min(source.height - 1, y + j));
    }
    const std::uint8_t* centre = source.row(y);
    int n = 0;
    if (MPSGaussianRowsWide::available()) {
        n = values / 16 * 16;
        MPSGaussianRowsWide::columns(centre, above.data(), below.data(), w.data(), radius, n, line);
    }
    for (; n + 8 <= values; n += 8) {
        Words8 sum = mulhi(loadBytes(centre + n), splat(w[0]));
        for (int j = 1; j <= radius; ++j)
            sum += mulhi(average(loadBytes(above[j] + n), loadBytes(below[j] + n)), splat(w[j]));
        storeWords(line + n, sum);
    }
    for (; n < values; ++n) {
        unsigned sum = mulhi1(centre[n] << 8, w[0]);
        for (int j = 1; j <= radius; ++j) sum += mulhi1(average1(above[j][n] << 8, below[j][n] << 8), w[j]);
        line[n] = static_cast<std::uint16_t>(sum);
    }
}

// Row filter of a line padded by radius edge pixels on each side into bytes.
void rows(const std::uint16_t* padded, int width, const std::vector<std::uint16_t>& w, std::uint8_t* out) {
    const int radius = static_cast<int>(w.size()) - 1, values = width * 4;
    const std::uint16_t* line = padded + radius * 4;
    int n = 0;
    if (MPSGaussianRowsWide::available()) {
        n = values / 16 * 16;
        MPSGaussianRowsWide::rows(line, w.data(), radius, n, out);
    }
    for (; n + 8 <= values; n += 8) {
        Words8 sum = mulhi(loadWords(line + n), splat(w[0]));
        for (int j = 1; j <= radius; ++j)
            sum += mulhi(average(loadWords(line + n - 4 * j), loadWords(line + n + 4 * j)), splat(w[j]));
        storeBytes(out + n, sum);
    }
    for (; n < values; ++n) {
        unsigned sum = mulhi1(line[n], w[0]);
        for (int j = 1; j <= radius; ++j) sum += mulhi1(average1(line[n - 4 * j], line[n + 4 * j]), w[j]);
        out[n] = byte1(sum);
    }
}

void padEdges(std::uint16_t* padded, int width, int radius) {
    std::uint16_t* first = padded + radius * 4;
    std::uint16_t* last = first + (width - 1) * 4;
    for (int k = 1; k <= radius; ++k) {
        std::copy(first, first + 4, first - 4 * k);
        std::copy(last, last + 4, last + 4 * k);
    }
}

}  // namespace

void MPSGaussianRows::blur(const MPSImagePlane& source, const MPSImagePlane& destination, const SymmetricTaps& taps) {
    const std::vector<std::uint16_t> w = taps.fixedPoint();
    const int radius = taps.radius();
    MTLParallel::forRows(0, source.height, 8, [&](int y0, int y1) {
        std::vector<std::uint16_t> padded(static_cast<std::size_t>(source.width + 2 * radius) * 4);
        for (int y = y0; y < y1; ++y) {
            columns(source, y, w, padded.data() + radius * 4);
            padEdges(padded.data(), source.width, radius);
            rows(padded.data(), source.width, w, destination.row(y));
        }
    });
}
