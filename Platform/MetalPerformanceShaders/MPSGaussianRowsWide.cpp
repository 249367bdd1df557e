/*
 * Runs the inner loops of a fixed-point Gaussian blur on vectors of 16 words, all by one scheme:
 * multiply by a 16-bit weight, keep the high half of the product, add up. Bytes widened to 8.8
 * words can go through the row filter and then the column filter, which sums across lines and
 * gives words again or rounded bytes. Two further steps weight whole byte rows into words and mix
 * two word rows into bytes. The filters work in blocks of 64 values and finish in steps of 16, so
 * a count that is no multiple of 16 would read and write past its end.
 */
#include "Platform/MetalPerformanceShaders/MPSGaussianRowsWide.h"

// Compiled for AVX2: nothing here may be an inline function shared with other files (no standard
// library templates), or the linker could hand AVX2 code to callers on any processor.
#if defined(__x86_64__) && defined(__AVX2__)

#include <immintrin.h>

namespace {

// The byte lands in the high half of its word, so 255 becomes 65280 (255.0) with a zero fraction.
inline __m256i loadBytes(const std::uint8_t* p) {
    return _mm256_slli_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))), 8);
}

inline __m256i loadWords(const std::uint16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

inline void storeWords(std::uint16_t* p, __m256i words) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), words); }

// 8.8 fixed point to rounded bytes, saturating; the pack works per 128-bit half.
inline void storeBytes(std::uint8_t* p, __m256i sum) {
    // Adding 128 is adding half a level: 32640 (127.5) becomes 32768 and shifts down to 128. The
    // add saturates so that a sum near 65535 gives 255 instead of wrapping to 0.
    const __m256i words = _mm256_srli_epi16(_mm256_adds_epu16(sum, _mm256_set1_epi16(128)), 8);
    // After the pack, quarters 0 and 1 both hold the first eight bytes, 2 and 3 the last eight;
    // 0x08 picks quarters 0 and 2, which puts the 16 results side by side in the lower half.
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(packed));
}

// The cast keeps the bits of a weight above 32767, and the unsigned multiplies read them back as
// the same weight.
inline __m256i weight(std::uint16_t w) { return _mm256_set1_epi16(static_cast<short>(w)); }

// Four vectors of sums at once: each weight and line pointer is read once per 64 values.
struct Sums {
    // v[i] holds the 16 values from n + 16 * i on.
    __m256i v[4];
};

// Entry 0 of above and below is not read, as the pairs start at distance 1.
inline Sums columnSums(const std::uint16_t* centre, const std::uint16_t* const* above,
                       const std::uint16_t* const* below, const std::uint16_t* weights, int radius, int n) {
    Sums s;
    const __m256i w0 = weight(weights[0]);
    // The high half is value * weight / 65536, rounded down: 25600 (100.0) at weight 32768 gives
    // 12800 (50.0).
    for (int i = 0; i < 4; ++i) s.v[i] = _mm256_mulhi_epu16(loadWords(centre + n + 16 * i), w0);
    for (int j = 1; j <= radius; ++j) {
        const std::uint16_t* a = above[j] + n;
        const std::uint16_t* b = below[j] + n;
        const __m256i w = weight(weights[j]);
        // Averaging the pair first saves a multiply and stays within 16 bits, where adding two
        // words could overflow. While the weights total at most 65536 the sum cannot exceed the
        // largest input, so the wrapping add is enough.
        for (int i = 0; i < 4; ++i)
            s.v[i] = _mm256_add_epi16(
                s.v[i], _mm256_mulhi_epu16(_mm256_avg_epu16(loadWords(a + 16 * i), loadWords(b + 16 * i)), w));
    }
    return s;
}

// The same sum for a single vector, used for what the blocks of 64 leave over. Its arithmetic must
// stay equal to columnSums, or the end of a row would be filtered differently from the rest.
inline __m256i columnSum(const std::uint16_t* centre, const std::uint16_t* const* above,
                         const std::uint16_t* const* below, const std::uint16_t* weights, int radius, int n) {
    __m256i sum = _mm256_mulhi_epu16(loadWords(centre + n), weight(weights[0]));
    for (int j = 1; j <= radius; ++j) {
        const __m256i mean = _mm256_avg_epu16(loadWords(above[j] + n), loadWords(below[j] + n));
        sum = _mm256_add_epi16(sum, _mm256_mulhi_epu16(mean, weight(weights[j])));
    }
    return sum;
}

inline Sums rowSums(const std::uint16_t* line, const std::uint16_t* weights, int radius, int n) {
    Sums s;
    const __m256i w0 = weight(weights[0]);
    for (int i = 0; i < 4; ++i) s.v[i] = _mm256_mulhi_epu16(loadWords(line + n + 16 * i), w0);
    for (int j = 1; j <= radius; ++j) {
        // A pixel is four words, so a step of 4 * j pairs each channel with itself. The loads
        // reach into the padding: with radius 2 and n = 0 they start at line - 8.
        const std::uint16_t* a = line + n - 4 * j;
        const std::uint16_t* b = line + n + 4 * j;
        const __m256i w = weight(weights[j]);
        for (int i = 0; i < 4; ++i)
            s.v[i] = _mm256_add_epi16(
                s.v[i], _mm256_mulhi_epu16(_mm256_avg_epu16(loadWords(a + 16 * i), loadWords(b + 16 * i)), w));
    }
    return s;
}

inline __m256i rowSum(const std::uint16_t* line, const std::uint16_t* weights, int radius, int n) {
    __m256i sum = _mm256_mulhi_epu16(loadWords(line + n), weight(weights[0]));
    for (int j = 1; j <= radius; ++j) {
        const __m256i mean = _mm256_avg_epu16(loadWords(line + n - 4 * j), loadWords(line + n + 4 * j));
        sum = _mm256_add_epi16(sum, _mm256_mulhi_epu16(mean, weight(weights[j])));
    }
    return sum;
}

}  // namespace

void MPSGaussianRowsWide::widen(const std::uint8_t* bytes, int count, std::uint16_t* words) {
    for (int n = 0; n < count; n += 16) storeWords(words + n, loadBytes(bytes + n));
}

void MPSGaussianRowsWide::rows(const std::uint16_t* line, const std::uint16_t* weights, int radius, int count,
                               std::uint16_t* out) {
    int n = 0;
    // A count of 80 takes one block for 0 to 63 and one single vector for 64 to 79. The output
    // must not overwrite the line, whose earlier values later blocks still read as left taps.
    for (; n + 64 <= count; n += 64) {
        const Sums s = rowSums(line, weights, radius, n);
        for (int i = 0; i < 4; ++i) storeWords(out + n + 16 * i, s.v[i]);
    }
    for (; n < count; n += 16) storeWords(out + n, rowSum(line, weights, radius, n));
}

void MPSGaussianRowsWide::columns(const std::uint16_t* centre, const std::uint16_t* const* above,
                                  const std::uint16_t* const* below, const std::uint16_t* weights, int radius, int from,
                                  int count, std::uint16_t* out) {
    // count is an end position, not a length: from 32 to 112 is one block at 32 and one vector at
    // 96. Values before from stay untouched.
    int n = from;
    for (; n + 64 <= count; n += 64) {
        const Sums s = columnSums(centre, above, below, weights, radius, n);
        for (int i = 0; i < 4; ++i) storeWords(out + n + 16 * i, s.v[i]);
    }
    for (; n < count; n += 16) storeWords(out + n, columnSum(centre, above, below, weights, radius, n));
}

void MPSGaussianRowsWide::columnsToBytes(const std::uint16_t* centre, const std::uint16_t* const* above,
                                         const std::uint16_t* const* below, const std::uint16_t* weights, int radius,
                                         int from, int count, std::uint8_t* out) {
    // Rounding waits until the whole column is summed, so the fractions kept by the row filter
    // still count.
    int n = from;
    for (; n + 64 <= count; n += 64) {
        const Sums s = columnSums(centre, above, below, weights, radius, n);
        for (int i = 0; i < 4; ++i) storeBytes(out + n + 16 * i, s.v[i]);
    }
    for (; n < count; n += 16) storeBytes(out + n, columnSum(centre, above, below, weights, radius, n));
}

void MPSGaussianRowsWide::weightedRows(const std::uint8_t* const* rows, const std::uint16_t* weights, int taps,
                                       int from, int count, std::uint16_t* out) {
    // Row after row into the sums, which stay in cache: each source row streams through once.
    // Each product's dropped fraction is half a unit on average: the sums start with it.
    const __m256i start = _mm256_set1_epi16(static_cast<short>(taps / 2));
    // The first row adds to the starting value instead of to out, so out needs no clearing
    // beforehand.
    for (int t = 0; t < taps; ++t) {
        const __m256i w = weight(weights[t]);
        for (int n = from; n < count; n += 16) {
            const __m256i product = _mm256_mulhi_epu16(loadBytes(rows[t] + n), w);
            storeWords(out + n, _mm256_add_epi16(t == 0 ? start : loadWords(out + n), product));
        }
    }
}

void MPSGaussianRowsWide::mixRows(const std::uint16_t* top, const std::uint16_t* bottom, std::uint16_t w, int count,
                                  std::uint8_t* out) {
    // The two weights total 65535. With w = 16384, 100.0 over 200.0 gives 19199 + 12800 = 31999,
    // which rounds to 125; the small loss from the missing 65536th part disappears in the
    // rounding.
    const __m256i down = weight(w), up = weight(static_cast<std::uint16_t>(0xFFFF - w));
    for (int n = 0; n < count; n += 16)
        storeBytes(out + n, _mm256_add_epi16(_mm256_mulhi_epu16(loadWords(top + n), up),
                                             _mm256_mulhi_epu16(loadWords(bottom + n), down)));
}

#elif defined(__x86_64__)

// Without AVX2 at build time these empty bodies still satisfy the linker, but they leave the
// output as it was.
void MPSGaussianRowsWide::widen(const std::uint8_t*, int, std::uint16_t*) {}
void MPSGaussianRowsWide::rows(const std::uint16_t*, const std::uint16_t*, int, int, std::uint16_t*) {}
void MPSGaussianRowsWide::columns(const std::uint16_t*, const std::uint16_t* const*, const std::uint16_t* const*,
                                  const std::uint16_t*, int, int, int, std::uint16_t*) {}
void MPSGaussianRowsWide::columnsToBytes(const std::uint16_t*, const std::uint16_t* const*, const std::uint16_t* const*,
                                         const std::uint16_t*, int, int, int, std::uint8_t*) {}
void MPSGaussianRowsWide::weightedRows(const std::uint8_t* const*, const std::uint16_t*, int, int, int,
                                       std::uint16_t*) {}
void MPSGaussianRowsWide::mixRows(const std::uint16_t*, const std::uint16_t*, std::uint16_t, int, std::uint8_t*) {}

#endif
