#include "Src/Rendering/Shaders/CompositeRowsWide.h"

// Compiled for AVX2: nothing here may be an inline function shared with other files (no standard
// library templates), or the linker could hand AVX2 code to callers on any processor.
#if defined(__x86_64__) && defined(__AVX2__)

#include <immintrin.h>

namespace {

// Eight bytes times k, plus a half, truncated: the basic drawer's rounding of a faded byte.
inline __m256i fadeEight(const std::uint8_t* p, __m256 k) {
    const __m256i bytes = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    return _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(bytes), k), _mm256_set1_ps(0.5f)));
}

inline __m256i fade(const std::uint8_t* p, float opacity) {
    if (opacity == 1.0f) return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256 k = _mm256_set1_ps(opacity < 0 ? 0 : (opacity > 1 ? 1 : opacity));
    const __m256i low = _mm256_packus_epi32(fadeEight(p, k), fadeEight(p + 8, k));
    const __m256i high = _mm256_packus_epi32(fadeEight(p + 16, k), fadeEight(p + 24, k));
    // The packs interleave the halves: put each pixel back in its place.
    return _mm256_permutevar8x32_epi32(_mm256_packus_epi16(low, high), _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

// p + o - p * o / 255 rounded, per byte, in 16-bit lanes.
inline __m256i screen16(__m256i p, __m256i o) {
    const __m256i x = _mm256_add_epi16(_mm256_mullo_epi16(p, o), _mm256_set1_epi16(127));
    const __m256i product =
        _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(x, _mm256_set1_epi16(1)), _mm256_srli_epi16(x, 8)), 8);
    return _mm256_sub_epi16(_mm256_add_epi16(p, o), product);
}

inline __m256i screen(__m256i person, __m256i overlay) {
    const __m256i low = screen16(_mm256_cvtepu8_epi16(_mm256_castsi256_si128(person)),
                                 _mm256_cvtepu8_epi16(_mm256_castsi256_si128(overlay)));
    const __m256i high = screen16(_mm256_cvtepu8_epi16(_mm256_extracti128_si256(person, 1)),
                                  _mm256_cvtepu8_epi16(_mm256_extracti128_si256(overlay, 1)));
    return _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8);
}

}  // namespace

int shader::fadeAndScreenRowWide(const std::uint8_t* person, const std::uint8_t* placed, std::uint8_t* canvas,
                                 std::uint8_t* screenBytes, int count, float opacity) {
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    int i = 0;
    for (; i < count; i += 8) {
        const __m256i people = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(person + i * 4));
        const __m256i overlay = fade(placed + i * 4, opacity);
        __m256i out;
        if (_mm256_testz_si256(people, alpha)) {
            out = overlay;
        } else if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(people, alpha), alpha)) == -1) {
            out = screen(people, overlay);
        } else {
            break;
        }
        out = _mm256_or_si256(out, alpha);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(canvas + i * 4), out);
        if (screenBytes) _mm256_storeu_si256(reinterpret_cast<__m256i*>(screenBytes + i * 4), out);
    }
    return i;
}

#elif defined(__x86_64__)

int shader::fadeAndScreenRowWide(const std::uint8_t*, const std::uint8_t*, std::uint8_t*, std::uint8_t*, int, float) {
    return 0;
}

#endif
