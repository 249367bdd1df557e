#pragma once
// Eight 16-bit lanes (two pixels' channels) in 8.8 fixed point, and the steps the blur's passes
// are made of: a tap's weight is a 16-bit fraction applied by a high-half multiply.

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mps {

typedef std::uint8_t Bytes8 __attribute__((vector_size(8)));
typedef std::uint16_t Words8 __attribute__((vector_size(16)));
typedef std::uint32_t Wide8 __attribute__((vector_size(32)));

inline Words8 splat(std::uint16_t v) { return Words8{v, v, v, v, v, v, v, v}; }

// Two pixels' bytes as 8.8 fixed point.
inline Words8 loadBytes(const std::uint8_t* p) {
#if defined(__SSE2__)
    return Words8(_mm_unpacklo_epi8(_mm_setzero_si128(), _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
#else
    Bytes8 bytes;
    std::memcpy(&bytes, p, sizeof bytes);
    return __builtin_convertvector(bytes, Words8) << 8;
#endif
}

inline Words8 loadWords(const std::uint16_t* p) {
    Words8 words;
    std::memcpy(&words, p, sizeof words);
    return words;
}

inline void storeWords(std::uint16_t* p, Words8 words) { std::memcpy(p, &words, sizeof words); }

#if defined(__SSE2__)
// The high half of each product: value times a weight in 1/65536.
inline Words8 mulhi(Words8 value, Words8 weight) { return Words8(_mm_mulhi_epu16(__m128i(value), __m128i(weight))); }
// (a + b + 1) / 2 without overflow.
inline Words8 average(Words8 a, Words8 b) { return Words8(_mm_avg_epu16(__m128i(a), __m128i(b))); }
inline Words8 addSaturated(Words8 a, Words8 b) { return Words8(_mm_adds_epu16(__m128i(a), __m128i(b))); }
#else
inline Words8 mulhi(Words8 value, Words8 weight) {
    return __builtin_convertvector(
        (__builtin_convertvector(value, Wide8) * __builtin_convertvector(weight, Wide8)) >> 16, Words8);
}
inline Words8 average(Words8 a, Words8 b) { return (a >> 1) + (b >> 1) + ((a | b) & 1); }
inline Words8 addSaturated(Words8 a, Words8 b) {
    const Words8 sum = a + b;
    return sum < a ? splat(0xFFFF) : sum;
}
#endif

// 8.8 fixed point to rounded bytes, saturating.
inline void storeBytes(std::uint8_t* p, Words8 words) {
    const Bytes8 bytes = __builtin_convertvector(addSaturated(words, splat(128)) >> 8, Bytes8);
    std::memcpy(p, &bytes, sizeof bytes);
}

}  // namespace mps
