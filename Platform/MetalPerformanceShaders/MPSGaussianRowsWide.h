#pragma once
// The full-resolution Gaussian's two filters sixteen values at a time, for processors with AVX2;
// built on x86-64 only, in a file of their own compiled for AVX2 and called only when the
// processor has it.

#include <cstdint>

namespace MPSGaussianRowsWide {

#if defined(__x86_64__)
// Outside the AVX2 file: asking must not run AVX2 code.
bool available();
// Values [0, count) of the column filter (count a multiple of 16) into line, 8.8 fixed point:
// weights[0] on centre, weights[j] on the mean of above[j] and below[j].
void columns(const std::uint8_t* centre, const std::uint8_t* const* above, const std::uint8_t* const* below,
             const std::uint16_t* weights, int radius, int count, std::uint16_t* line);
// Values [0, count) of the row filter of a line padded on both sides into bytes.
void rows(const std::uint16_t* line, const std::uint16_t* weights, int radius, int count, std::uint8_t* out);
#else
inline bool available() { return false; }
inline void columns(const std::uint8_t*, const std::uint8_t* const*, const std::uint8_t* const*, const std::uint16_t*,
                    int, int, std::uint16_t*) {}
inline void rows(const std::uint16_t*, const std::uint16_t*, int, int, std::uint8_t*) {}
#endif

}  // namespace MPSGaussianRowsWide
