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

}  // namespace

void MPSGaussianRowsWide512::widen(const std::uint8_t* bytes, int count, std::uint16_t* words) {
    for (int n = 0; n < count; n += 32) {
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + n));
        _mm512_storeu_si512(words + n, _mm512_slli_epi16(_mm512_cvtepu8_epi16(b), 8));
    }
}

void MPSGaussianRowsWide512::rows(const std::uint16_t* line, const std::uint16_t* weights, int radius, int count,
                                  std::uint16_t* out) {
    int n = 0;
    for (; n + 64 <= count; n += 64) {
        const Sums<2> s = rowSums<2>(line, weights, radius, n);
        for (int i = 0; i < 2; ++i) _mm512_storeu_si512(out + n + 32 * i, s.v[i]);
    }
    if (n < count) _mm512_storeu_si512(out + n, rowSums<1>(line, weights, radius, n).v[0]);
}

void MPSGaussianRowsWide512::columnsToBytes(const std::uint16_t* centre, const std::uint16_t* const* above,
                                            const std::uint16_t* const* below, const std::uint16_t* weights,
                                            int radius, int count, std::uint8_t* out) {
    int n = 0;
    for (; n + 64 <= count; n += 64) {
        const Sums<2> s = columnSums<2>(centre, above, below, weights, radius, n);
        for (int i = 0; i < 2; ++i) storeBytes(out + n + 32 * i, s.v[i]);
    }
    if (n < count) storeBytes(out + n, columnSums<1>(centre, above, below, weights, radius, n).v[0]);
}

#elif defined(__x86_64__)

void MPSGaussianRowsWide512::widen(const std::uint8_t*, int, std::uint16_t*) {}
void MPSGaussianRowsWide512::rows(const std::uint16_t*, const std::uint16_t*, int, int, std::uint16_t*) {}
void MPSGaussianRowsWide512::columnsToBytes(const std::uint16_t*, const std::uint16_t* const*,
                                            const std::uint16_t* const*, const std::uint16_t*, int, int,
                                            std::uint8_t*) {}

#endif
