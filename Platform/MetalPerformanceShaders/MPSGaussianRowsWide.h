#pragma once
// The blur's fixed-point steps sixteen values at a time, for processors with AVX2; built on x86-64
// only, in a file of their own compiled for AVX2 and called only when the processor has it. Every
// count is a multiple of 16; values are 8.8 fixed point, a weight a fraction in 1/65536.

#include <cstdint>

namespace MPSGaussianRowsWide {

#if defined(__x86_64__)
// Outside the AVX2 file: asking must not run AVX2 code.
bool available();
// Bytes to 8.8 fixed point.
void widen(const std::uint8_t* bytes, int count, std::uint16_t* words);
// The row filter of a line padded by radius pixels on both sides: weights[0] on the value,
// weights[j] on the mean of the values j pixels left and right.
void rows(const std::uint16_t* line, const std::uint16_t* weights, int radius, int count, std::uint16_t* out);
// Values [from, count) of the column filter over lines: weights[0] on centre, weights[j] on the
// mean of above[j] and below[j]; into words, or into rounded bytes.
void columns(const std::uint16_t* centre, const std::uint16_t* const* above, const std::uint16_t* const* below,
             const std::uint16_t* weights, int radius, int from, int count, std::uint16_t* out);
void columnsToBytes(const std::uint16_t* centre, const std::uint16_t* const* above, const std::uint16_t* const* below,
                    const std::uint16_t* weights, int radius, int from, int count, std::uint8_t* out);
// Values [from, count) of the sum of weights[t] times byte row t, for t < taps.
void weightedRows(const std::uint8_t* const* rows, const std::uint16_t* weights, int taps, int from, int count,
                  std::uint16_t* out);
// top * (1 - weight) + bottom * weight into rounded bytes, weight in 1/65535.
void mixRows(const std::uint16_t* top, const std::uint16_t* bottom, std::uint16_t weight, int count, std::uint8_t* out);
#else
inline bool available() { return false; }
inline void widen(const std::uint8_t*, int, std::uint16_t*) {}
inline void rows(const std::uint16_t*, const std::uint16_t*, int, int, std::uint16_t*) {}
inline void columns(const std::uint16_t*, const std::uint16_t* const*, const std::uint16_t* const*,
                    const std::uint16_t*, int, int, int, std::uint16_t*) {}
inline void columnsToBytes(const std::uint16_t*, const std::uint16_t* const*, const std::uint16_t* const*,
                           const std::uint16_t*, int, int, int, std::uint8_t*) {}
inline void weightedRows(const std::uint8_t* const*, const std::uint16_t*, int, int, int, std::uint16_t*) {}
inline void mixRows(const std::uint16_t*, const std::uint16_t*, std::uint16_t, int, std::uint8_t*) {}
#endif

}  // namespace MPSGaussianRowsWide
