#include "Platform/MetalPerformanceShaders/MPSGaussianRowsWide512.h"

// Compiled for AVX-512: nothing here may be an inline function shared with other files (no
// standard library templates), or the linker could hand AVX-512 code to callers on any processor.
#if defined(__x86_64__) && defined(__AVX512BW__)

#include <immintrin.h>

namespace {

inline __m512i loadWords(const std::uint16_t* p) { return _mm512_loadu_si512(p); }

inline __m512i weight(std::uint16_t w) { return _mm512_set1_epi16(static_cast<short>(w)); }

// 8.8 fixed point to rounded bytes, saturating.
inline void storeBytes(std::uint8_t* p, __m512i sum) {
    const __m512i words = _mm512_srli_epi16(_mm512_adds_epu16(sum, _mm512_set1_epi16(128)), 8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm512_maskz_cvtepi16_epi8(~__mmask32(0), words));
}

// N vectors of sums at once: each weight and line pointer is read once per N * 32 values.
template <int N>
struct Sums {
    __m512i v[N];
};

template <int N>
inline Sums<N> columnSums(const std::uint16_t* centre, const std::uint16_t* const* above,
                          const std::uint16_t* const* below, const std::uint16_t* weights, int radius, int n) {
    Sums<N> s;
    const __m512i w0 = weight(weights[0]);
    for (int i = 0; i < N; ++i) s.v[i] = _mm512_mulhi_epu16(loadWords(centre + n + 32 * i), w0);
    for (int j = 1; j <= radius; ++j) {
        const std::uint16_t* a = above[j] + n;
        const std::uint16_t* b = below[j] + n;
        const __m512i w = weight(weights[j]);
        for (int i = 0; i < N; ++i)
            s.v[i] = _mm512_add_epi16(
                s.v[i], _mm512_mulhi_epu16(_mm512_avg_epu16(loadWords(a + 32 * i), loadWords(b + 32 * i)), w));
    }
    return s;
}

template <int N>
inline Sums<N> rowSums(const std::uint16_t* line, const std::uint16_t* weights, int radius, int n) {
    Sums<N> s;
    const __m512i w0 = weight(weights[0]);
    for (int i = 0; i < N; ++i) s.v[i] = _mm512_mulhi_epu16(loadWords(line + n + 32 * i), w0);
    for (int j = 1; j <= radius; ++j) {
        const std::uint16_t* a = line + n - 4 * j;
        const std::uint16_t* b = line + n + 4 * j;
        const __m512i w = weight(weights[j]);
        for (int i = 0; i < N; ++i)
            s.v[i] = _mm512_add_epi16(
                s.v[i], _mm512_mulhi_epu16(_mm512_avg_epu16(loadWords(a + 32 * i), loadWords(b + 32 * i)), w));
    }
    return s;
}

using RowsFunction = void (*)(const std::uint16_t*, const std::uint16_t*, int, std::uint16_t*);

// Tap j of the row filter on aligned vectors: v[Q + k] holds the values at 32 k from the one
// being filtered; the taps j pixels (64-bit lanes) left and right are shifted out of them.
template <int J, int R, int Q>
inline __m512i rowTaps(__m512i sum, const __m512i* v, const std::uint16_t* weights) {
    if constexpr (J > R) {
        return sum;
    } else {
        constexpr int q = (J + 7) / 8, r = J / 8;
        // The zero-masked form with every lane kept: the same instruction, minus a false warning of GCC 12.
        const __m512i left = _mm512_maskz_alignr_epi64(0xFF, v[Q - q + 1], v[Q - q], 8 * q - J);
        const __m512i right = _mm512_maskz_alignr_epi64(0xFF, v[Q + r + 1], v[Q + r], J - 8 * r);
        sum = _mm512_add_epi16(sum, _mm512_mulhi_epu16(_mm512_avg_epu16(left, right), weight(weights[J])));
        return rowTaps<J + 1, R, Q>(sum, v, weights);
    }
}

// The row filter of radius R from aligned loads only: no load straddles two cache lines.
template <int R>
void alignedRows(const std::uint16_t* line, const std::uint16_t* weights, int count, std::uint16_t* out) {
    constexpr int Q = (R + 7) / 8;
    for (int n = 0; n < count; n += 32) {
        __m512i v[2 * Q + 2];
        for (int k = 0; k < 2 * Q + 2; ++k) v[k] = _mm512_load_si512(line + n + 32 * (k - Q));
        const __m512i sum = _mm512_mulhi_epu16(v[Q], weight(weights[0]));
        _mm512_storeu_si512(out + n, rowTaps<1, R, Q>(sum, v, weights));
    }
}

template <int... R>
struct AlignedRows {
    static constexpr RowsFunction forRadius[] = {nullptr, &alignedRows<R>...};
};

using AlignedRowsTable = AlignedRows<1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23,
                                     24, 25, 26, 27, 28, 29, 30, 31, 32>;

}  // namespace

void MPSGaussianRowsWide512::widen(const std::uint8_t* bytes, int count, std::uint16_t* words) {
    for (int n = 0; n < count; n += 32) {
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + n));
        _mm512_storeu_si512(words + n, _mm512_slli_epi16(_mm512_cvtepu8_epi16(b), 8));
    }
}

void MPSGaussianRowsWide512::rows(const std::uint16_t* line, const std::uint16_t* weights, int radius, int count,
                                  std::uint16_t* out) {
    if (reinterpret_cast<std::uintptr_t>(line) % 64 == 0 && radius <= kAlignedRadius)
        return AlignedRowsTable::forRadius[radius](line, weights, count, out);
    int n = 0;
    for (; n + 64 <= count; n += 64) {
        const Sums<2> s = rowSums<2>(line, weights, radius, n);
        for (int i = 0; i < 2; ++i) _mm512_storeu_si512(out + n + 32 * i, s.v[i]);
    }
    if (n < count) _mm512_storeu_si512(out + n, rowSums<1>(line, weights, radius, n).v[0]);
}

void MPSGaussianRowsWide512::columnsToBytes(const std::uint16_t* centre, const std::uint16_t* const* above,
                                            const std::uint16_t* const* below, const std::uint16_t* weights, int radius,
                                            int count, std::uint8_t* out) {
    int n = 0;
    for (; n + 64 <= count; n += 64) {
        const Sums<2> s = columnSums<2>(centre, above, below, weights, radius, n);
        for (int i = 0; i < 2; ++i) storeBytes(out + n + 32 * i, s.v[i]);
    }
    if (n < count) storeBytes(out + n, columnSums<1>(centre, above, below, weights, radius, n).v[0]);
}

void MPSGaussianRowsWide512::columnsToBytesPair(const std::uint16_t* const* lines, const std::uint16_t* weights,
                                                int radius, int count, std::uint8_t* first, std::uint8_t* second) {
    const std::uint16_t* const* centre = lines + radius;
    for (int n = 0; n < count; n += 32) {
        // Tap j of the first row pairs centre[-j] with centre[j]; of the second, centre[1 - j] with
        // centre[1 + j]: each step loads the two lines new to it and keeps the two it shares.
        __m512i nearUp = loadWords(centre[0] + n), nearDown = loadWords(centre[1] + n);
        const __m512i w0 = weight(weights[0]);
        __m512i one = _mm512_mulhi_epu16(nearUp, w0), two = _mm512_mulhi_epu16(nearDown, w0);
        for (int j = 1; j <= radius; ++j) {
            const __m512i up = loadWords(centre[-j] + n), down = loadWords(centre[1 + j] + n);
            const __m512i w = weight(weights[j]);
            one = _mm512_add_epi16(one, _mm512_mulhi_epu16(_mm512_avg_epu16(up, nearDown), w));
            two = _mm512_add_epi16(two, _mm512_mulhi_epu16(_mm512_avg_epu16(nearUp, down), w));
            nearUp = up, nearDown = down;
        }
        storeBytes(first + n, one);
        storeBytes(second + n, two);
    }
}

void MPSGaussianRowsWide512::weightedRows(const std::uint8_t* const* rows, const std::uint16_t* weights, int taps,
                                          int count, std::uint16_t* out) {
    // Row after row into the sums, which stay in cache: each source row streams through once, as
    // the prefetcher follows it, where dozens of rows side by side would each miss.
    // Each product's dropped fraction is half a unit on average: the sums start with it.
    const __m512i start = _mm512_set1_epi16(static_cast<short>(taps / 2));
    for (int t = 0; t < taps; ++t) {
        const __m512i w = weight(weights[t]);
        for (int n = 0; n < count; n += 32) {
            const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[t] + n));
            const __m512i product = _mm512_mulhi_epu16(_mm512_slli_epi16(_mm512_cvtepu8_epi16(bytes), 8), w);
            _mm512_storeu_si512(out + n, _mm512_add_epi16(t == 0 ? start : loadWords(out + n), product));
        }
    }
}

void MPSGaussianRowsWide512::mixRows(const std::uint16_t* top, const std::uint16_t* bottom, std::uint16_t w, int count,
                                     std::uint8_t* out) {
    const __m512i down = weight(w), up = weight(static_cast<std::uint16_t>(0xFFFF - w));
    for (int n = 0; n < count; n += 32)
        storeBytes(out + n, _mm512_add_epi16(_mm512_mulhi_epu16(loadWords(top + n), up),
                                             _mm512_mulhi_epu16(loadWords(bottom + n), down)));
}

#elif defined(__x86_64__)

void MPSGaussianRowsWide512::widen(const std::uint8_t*, int, std::uint16_t*) {}
void MPSGaussianRowsWide512::rows(const std::uint16_t*, const std::uint16_t*, int, int, std::uint16_t*) {}
void MPSGaussianRowsWide512::columnsToBytes(const std::uint16_t*, const std::uint16_t* const*,
                                            const std::uint16_t* const*, const std::uint16_t*, int, int,
                                            std::uint8_t*) {}
void MPSGaussianRowsWide512::columnsToBytesPair(const std::uint16_t* const*, const std::uint16_t*, int, int,
                                                std::uint8_t*, std::uint8_t*) {}
void MPSGaussianRowsWide512::weightedRows(const std::uint8_t* const*, const std::uint16_t*, int, int, std::uint16_t*) {}
void MPSGaussianRowsWide512::mixRows(const std::uint16_t*, const std::uint16_t*, std::uint16_t, int, std::uint8_t*) {}

#endif
