/*
 * Runs the blur's fixed-point steps over a run of values, splitting the run by vector width. A
 * step typically gives whole thirty-twos to AVX-512, whole sixteens to AVX2 and whole eights to
 * the portable vectors, then finishes value by value, each stage starting at the index n where the
 * one before stopped: 60 values go as 32, 16, 8 and 4 singles. paddedLine and the edge pixels
 * around a line let rowFilter read past both ends without bounds checks, and its output lines are
 * what the column filters combine.
 */
#include "Platform/MetalPerformanceShaders/MPSBlurSteps.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

#include "Platform/MetalPerformanceShaders/MPSGaussianRowsWide.h"
#include "Platform/MetalPerformanceShaders/MPSGaussianRowsWide512.h"
#include "Platform/MetalPerformanceShaders/MPSWords.h"

#if defined(__x86_64__)
bool MPSGaussianRowsWide::available() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

bool MPSGaussianRowsWide512::available() {
    // Both features are needed: the byte and 16-bit lane operations on 512-bit registers belong to
    // avx512bw, not to avx512f.
    static const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    return avx512;
}
#endif

namespace mps {

namespace {

// Shared by all threads. Relaxed access is enough because no other data is published through it.
std::atomic<int> widest{32};

// Lines a column filter takes at most: a full-resolution blur's radius is under 29.
constexpr int kMostLines = 64;

// Values the AVX-512 steps take: the whole thirty-twos, or none.
int widestCount(int count) {
    return widest.load(std::memory_order_relaxed) >= 32 && MPSGaussianRowsWide512::available() ? count / 32 * 32 : 0;
}

// Values the AVX2 steps take from n on: up to the last whole sixteen, or none.
int wideCount(int count, int n = 0) {
    return widest.load(std::memory_order_relaxed) >= 16 && MPSGaussianRowsWide::available()
               ? std::max(n, count / 16 * 16)
               : n;
}

// The vector steps one value at a time, for the last values of a run.
inline unsigned mulhi1(unsigned v, unsigned w) { return (v * w) >> 16; }
// Rounds halves up, so 3 and 4 give 4.
inline unsigned average1(unsigned a, unsigned b) { return (a + b + 1) >> 1; }
// Adds half a byte step before dropping the fraction: 0x7F80 becomes 0x80. The cap at 65535 keeps
// values from 0xFF80 up at 255 instead of letting them run past the byte.
inline std::uint8_t byte1(unsigned v) { return static_cast<std::uint8_t>(std::min(65535u, v + 128) >> 8); }

inline Words8 columnSum(const std::uint16_t* centre, const std::uint16_t* const* above,
                        const std::uint16_t* const* below, const std::uint16_t* w, int radius, int n) {
    Words8 sum = mulhi(loadWords(centre + n), splat(w[0]));
    for (int j = 1; j <= radius; ++j)
        sum += mulhi(average(loadWords(above[j] + n), loadWords(below[j] + n)), splat(w[j]));
    return sum;
}

inline unsigned columnSum1(const std::uint16_t* centre, const std::uint16_t* const* above,
                           const std::uint16_t* const* below, const std::uint16_t* w, int radius, int n) {
    unsigned sum = mulhi1(centre[n], w[0]);
    for (int j = 1; j <= radius; ++j) sum += mulhi1(average1(above[j][n], below[j][n]), w[j]);
    // Keeps 16 bits, as a vector lane does, so the last values of a run follow the same arithmetic
    // as the rest.
    return sum & 0xFFFF;
}

}  // namespace

void limitStepWidth(int values) { widest = values; }

std::uint16_t* paddedLine(std::vector<std::uint16_t>& storage, int width, int radius) {
    // The radius rounded up to 8 pixels, at 4 words a pixel: radius 10 gives 16 pixels, or 64
    // words.
    const std::size_t pad = static_cast<std::size_t>(radius + 7) / 8 * 32;  // words
    storage.resize(static_cast<std::size_t>(width) * 4 + 2 * pad + 32);
    // Words past the last 64-byte boundary. A start 16 bytes past one gives 8, and the line moves
    // on by 24 words; the 32 spare words in the resize leave room for this. The returned pointer
    // lies inside storage, so resizing storage again may invalidate it.
    const std::size_t misaligned = reinterpret_cast<std::uintptr_t>(storage.data() + pad) % 64 / 2;
    return storage.data() + pad + (misaligned ? 32 - misaligned : 0);
}

// Takes the start of the left margin, not of the line as paddedLine returns it. The line's pixels
// must already be in place and width at least 1, since the first and last are copied outwards, 8
// bytes being one pixel of four words.
void padEdges(std::uint16_t* padded, int width, int radius) {
    std::uint16_t* first = padded + radius * 4;
    std::uint16_t* last = first + (width - 1) * 4;
    for (int k = 1; k <= radius; ++k) {
        std::memcpy(first - 4 * k, first, 8);
        std::memcpy(last + 4 * k, last, 8);
    }
}

void widen(const std::uint8_t* bytes, int count, std::uint16_t* words) {
    int n = widestCount(count);
    MPSGaussianRowsWide512::widen(bytes, n, words);
    const int from = n;
    n = wideCount(count, n);
    MPSGaussianRowsWide::widen(bytes + from, n - from, words + from);
    for (; n + 8 <= count; n += 8) storeWords(words + n, loadBytes(bytes + n));
    for (; n < count; ++n) words[n] = static_cast<std::uint16_t>(bytes[n] << 8);
}

void rowFilter(const std::uint16_t* line, const std::uint16_t* w, int radius, int count, std::uint16_t* out) {
    int n = widestCount(count);
    MPSGaussianRowsWide512::rows(line, w, radius, n, out);
    // A multiple of 32 words, or 64 bytes, so a line that starts on a cache line is still aligned
    // where the next stage takes over.
    const int from = n;
    n = wideCount(count, n);
    MPSGaussianRowsWide::rows(line + from, w, radius, n - from, out + from);
    for (; n + 8 <= count; n += 8) {
        Words8 sum = mulhi(loadWords(line + n), splat(w[0]));
        // Neighbours lie 4 words apart per pixel, so each channel is filtered with itself alone.
        // The line must be readable for 4 * radius words before its start and after its last
        // value.
        for (int j = 1; j <= radius; ++j)
            sum += mulhi(average(loadWords(line + n - 4 * j), loadWords(line + n + 4 * j)), splat(w[j]));
        storeWords(out + n, sum);
    }
    for (; n < count; ++n) {
        unsigned sum = mulhi1(line[n], w[0]);
        for (int j = 1; j <= radius; ++j) sum += mulhi1(average1(line[n - 4 * j], line[n + 4 * j]), w[j]);
        out[n] = static_cast<std::uint16_t>(sum);
    }
}

void columnFilter(const std::uint16_t* centre, const std::uint16_t* const* above, const std::uint16_t* const* below,
                  const std::uint16_t* w, int radius, int count, std::uint16_t* out) {
    // Word output has no AVX-512 stage, so the run starts with the AVX2 sixteens.
    int n = wideCount(count);
    MPSGaussianRowsWide::columns(centre, above, below, w, radius, 0, n, out);
    for (; n + 8 <= count; n += 8) storeWords(out + n, columnSum(centre, above, below, w, radius, n));
    for (; n < count; ++n) out[n] = static_cast<std::uint16_t>(columnSum1(centre, above, below, w, radius, n));
}

void columnFilter(const std::uint16_t* centre, const std::uint16_t* const* above, const std::uint16_t* const* below,
                  const std::uint16_t* w, int radius, int count, std::uint8_t* out) {
    int n = widestCount(count);
    MPSGaussianRowsWide512::columnsToBytes(centre, above, below, w, radius, n, out);
    const int from = n;
    n = wideCount(count, n);
    MPSGaussianRowsWide::columnsToBytes(centre, above, below, w, radius, from, n, out);
    for (; n + 8 <= count; n += 8) storeBytes(out + n, columnSum(centre, above, below, w, radius, n));
    for (; n < count; ++n) out[n] = byte1(columnSum1(centre, above, below, w, radius, n));
}

void columnFilterPair(const std::uint16_t* const* lines, const std::uint16_t* w, int radius, int count,
                      std::uint8_t* first, std::uint8_t* second) {
    // A lone row skips the pair step and goes whole through columnFilter below, which picks its
    // own widths.
    const int n = second ? widestCount(count) : 0;
    MPSGaussianRowsWide512::columnsToBytesPair(lines, w, radius, n, first, second);
    // The rest row by row, from the lines' values n on.
    const std::uint16_t* up[kMostLines];
    const std::uint16_t* down[kMostLines];
    const int rows = second ? 2 : 1;
    // Row r is centred on lines[radius + r]. With radius 2 the first row has lines[2] as centre
    // and lines[1] and lines[3] as its nearest pair; the second has all of these one line further
    // down. Slot 0 of up and down stays unset because pairs count from 1, so radius must stay
    // below kMostLines.
    for (int r = 0; r < rows && n < count; ++r) {
        const std::uint16_t* const* at = lines + r;
        for (int j = 1; j <= radius; ++j) up[j] = at[radius - j] + n, down[j] = at[radius + j] + n;
        columnFilter(at[radius] + n, up, down, w, radius, count - n, (r == 0 ? first : second) + n);
    }
}

void weightedRows(const std::uint8_t* const* rows, const std::uint16_t* w, int taps, int count, std::uint16_t* out) {
    int n = widestCount(count);
    MPSGaussianRowsWide512::weightedRows(rows, w, taps, n, out);
    const int from = n;
    n = wideCount(count, n);
    MPSGaussianRowsWide::weightedRows(rows, w, taps, from, n, out);
    // Row after row into the sums, which stay in cache: each source row streams through once.
    // Each product's dropped fraction is half a unit on average: the sums start with it.
    const int whole = n + (count - n) / 8 * 8;
    // The first row overwrites out with the starting value plus its own product, so whatever out
    // held before doesn't matter. Four taps start the sums at 2, making up for four products that
    // each lose half a unit on average.
    for (int t = 0; t < taps; ++t)
        for (int m = n; m < whole; m += 8)
            storeWords(out + m, (t == 0 ? splat(static_cast<std::uint16_t>(taps / 2)) : loadWords(out + m)) +
                                    mulhi(loadBytes(rows[t] + m), splat(w[t])));
    n = whole;
    for (; n < count; ++n) {
        unsigned sum = static_cast<unsigned>(taps / 2);
        for (int t = 0; t < taps; ++t) sum += mulhi1(unsigned(rows[t][n]) << 8, w[t]);
        out[n] = static_cast<std::uint16_t>(sum);
    }
}

void mixRows(const std::uint16_t* top, const std::uint16_t* bottom, std::uint16_t w, int count, std::uint8_t* out) {
    int n = widestCount(count);
    MPSGaussianRowsWide512::mixRows(top, bottom, w, n, out);
    const int from = n;
    n = wideCount(count, n);
    MPSGaussianRowsWide::mixRows(top + from, bottom + from, w, n - from, out + from);
    // The two weights add up to 65535, not 65536, so even w = 0 loses a little: 0x8000 from the
    // top row becomes 32767. Rounding to bytes absorbs that, and the result is still 128.
    const std::uint16_t up = static_cast<std::uint16_t>(0xFFFF - w);
    for (; n + 8 <= count; n += 8)
        storeBytes(out + n, mulhi(loadWords(top + n), splat(up)) + mulhi(loadWords(bottom + n), splat(w)));
    for (; n < count; ++n) out[n] = byte1((mulhi1(top[n], up) + mulhi1(bottom[n], w)) & 0xFFFF);
}

}  // namespace mps
