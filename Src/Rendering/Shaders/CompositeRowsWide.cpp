#include "Src/Rendering/Shaders/CompositeRowsWide.h"

// Compiled for AVX2: nothing here may be an inline function shared with other files (no standard
// library templates), or the linker could hand AVX2 code to callers on any processor.
#if defined(__x86_64__) && defined(__AVX2__)

#include <immintrin.h>

namespace {

inline __m256i load(const std::uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline void store(std::uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

// x / 255 rounded half up, exact for x <= 65152, as the narrower path.
inline __m256i over255(__m256i x) {
    x = _mm256_add_epi16(x, _mm256_set1_epi16(127));
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(x, _mm256_set1_epi16(1)), _mm256_srli_epi16(x, 8)), 8);
}

// Four pixels' channels (16 bytes) as words.
inline __m256i widen(__m128i bytes) { return _mm256_cvtepu8_epi16(bytes); }

inline __m256i mixFour(__m128i photo, __m128i blurred, __m128i weight) {
    const __m256i w = widen(weight);
    const __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(widen(photo), _mm256_sub_epi16(_mm256_set1_epi16(255), w)),
                                         _mm256_mullo_epi16(widen(blurred), w));
    return over255(sum);
}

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
    return _mm256_sub_epi16(_mm256_add_epi16(p, o), over255(_mm256_mullo_epi16(p, o)));
}

inline __m256i screen(__m256i person, __m256i overlay) {
    const __m256i low = screen16(_mm256_cvtepu8_epi16(_mm256_castsi256_si128(person)),
                                 _mm256_cvtepu8_epi16(_mm256_castsi256_si128(overlay)));
    const __m256i high = screen16(_mm256_cvtepu8_epi16(_mm256_extracti128_si256(person, 1)),
                                  _mm256_cvtepu8_epi16(_mm256_extracti128_si256(overlay, 1)));
    return _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8);
}

}  // namespace

void shader::mixByMaskRowWide(const std::uint8_t* photo, const std::uint8_t* blurred, const std::uint8_t* mask,
                              std::uint8_t* out, int count) {
    // The red byte of each pixel, spread over its four channels.
    const __m256i red = _mm256_setr_epi8(2, 2, 2, 2, 6, 6, 6, 6, 10, 10, 10, 10, 14, 14, 14, 14, 2, 2, 2, 2, 6, 6, 6, 6,
                                         10, 10, 10, 10, 14, 14, 14, 14);
    const __m256i zero = _mm256_setzero_si256(), full = _mm256_set1_epi8(-1);
    for (int i = 0; i < count; i += 8) {
        const std::size_t at = static_cast<std::size_t>(i) * 4;
        const __m256i weight = _mm256_shuffle_epi8(load(mask + at), red);
        // Most of a mask is the person or the background: a plain copy of one picture.
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(weight, zero)) == -1) {
            store(out + at, load(photo + at));
        } else if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(weight, full)) == -1) {
            store(out + at, load(blurred + at));
        } else {
            const __m256i p = load(photo + at), b = load(blurred + at);
            const __m256i low =
                mixFour(_mm256_castsi256_si128(p), _mm256_castsi256_si128(b), _mm256_castsi256_si128(weight));
            const __m256i high = mixFour(_mm256_extracti128_si256(p, 1), _mm256_extracti128_si256(b, 1),
                                         _mm256_extracti128_si256(weight, 1));
            store(out + at, _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8));
        }
    }
}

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

void shader::mixByMaskRowWide(const std::uint8_t*, const std::uint8_t*, const std::uint8_t*, std::uint8_t*, int) {}
int shader::fadeAndScreenRowWide(const std::uint8_t*, const std::uint8_t*, std::uint8_t*, std::uint8_t*, int, float) {
    return 0;
}

#endif
