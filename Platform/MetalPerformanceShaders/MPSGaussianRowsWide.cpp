#include "Platform/MetalPerformanceShaders/MPSGaussianRowsWide.h"

// Compiled for AVX2: nothing here may be an inline function shared with other files (no standard
// library templates), or the linker could hand AVX2 code to callers on any processor.
#if defined(__x86_64__) && defined(__AVX2__)

#include <immintrin.h>

namespace {

inline __m256i loadBytes(const std::uint8_t* p) {
    return _mm256_slli_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))), 8);
}

inline __m256i loadWords(const std::uint16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

}  // namespace

void MPSGaussianRowsWide::columns(const std::uint8_t* centre, const std::uint8_t* const* above,
                                  const std::uint8_t* const* below, const std::uint16_t* weights, int radius, int count,
                                  std::uint16_t* line) {
    for (int n = 0; n < count; n += 16) {
        __m256i sum = _mm256_mulhi_epu16(loadBytes(centre + n), _mm256_set1_epi16(short(weights[0])));
        for (int j = 1; j <= radius; ++j) {
            const __m256i mean = _mm256_avg_epu16(loadBytes(above[j] + n), loadBytes(below[j] + n));
            sum = _mm256_add_epi16(sum, _mm256_mulhi_epu16(mean, _mm256_set1_epi16(short(weights[j]))));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(line + n), sum);
    }
}

void MPSGaussianRowsWide::rows(const std::uint16_t* line, const std::uint16_t* weights, int radius, int count,
                               std::uint8_t* out) {
    for (int n = 0; n < count; n += 16) {
        __m256i sum = _mm256_mulhi_epu16(loadWords(line + n), _mm256_set1_epi16(short(weights[0])));
        for (int j = 1; j <= radius; ++j) {
            const __m256i mean = _mm256_avg_epu16(loadWords(line + n - 4 * j), loadWords(line + n + 4 * j));
            sum = _mm256_add_epi16(sum, _mm256_mulhi_epu16(mean, _mm256_set1_epi16(short(weights[j]))));
        }
        // 8.8 fixed point to rounded bytes, saturating; the pack works per 128-bit half.
        const __m256i words = _mm256_srli_epi16(_mm256_adds_epu16(sum, _mm256_set1_epi16(128)), 8);
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n), _mm256_castsi256_si128(packed));
    }
}

#elif defined(__x86_64__)

void MPSGaussianRowsWide::columns(const std::uint8_t*, const std::uint8_t* const*, const std::uint8_t* const*,
                                  const std::uint16_t*, int, int, std::uint16_t*) {}
void MPSGaussianRowsWide::rows(const std::uint16_t*, const std::uint16_t*, int, int, std::uint8_t*) {}

#endif
