#pragma once
// The blur's busiest steps thirty-two values at a time, for processors with
// AVX-512 (BW): built on x86-64 only, in a file of their own compiled for it and called only when
// the processor has it. Counts are multiples of 32; otherwise as MPSGaussianRowsWide.

#include <cstdint>

namespace MPSGaussianRowsWide512 {

#if defined(__x86_64__)
// Outside the AVX-512 file: asking must not run AVX-512 code.
bool available();
void widen(const std::uint8_t* bytes, int count, std::uint16_t* words);
// A line whose first value starts a cache line, with radius rounded up to 8 pixels of padding on
// both sides (as paddedLine makes it), is filtered from aligned loads up to this radius.
constexpr int kAlignedRadius = 32;
void rows(const std::uint16_t* line, const std::uint16_t* weights, int radius, int count, std::uint16_t* out);
void columnsToBytes(const std::uint16_t* centre, const std::uint16_t* const* above, const std::uint16_t* const* below,
                    const std::uint16_t* weights, int radius, int count, std::uint8_t* out);
// Two rows of the column filter at once (see mps::columnFilterPair), both present.
void columnsToBytesPair(const std::uint16_t* const* lines, const std::uint16_t* weights, int radius, int count,
                        std::uint8_t* first, std::uint8_t* second);
void weightedRows(const std::uint8_t* const* rows, const std::uint16_t* weights, int taps, int count,
                  std::uint16_t* out);
void mixRows(const std::uint16_t* top, const std::uint16_t* bottom, std::uint16_t weight, int count, std::uint8_t* out);
#else
inline bool available() { return false; }
inline void columnsToBytesPair(const std::uint16_t* const*, const std::uint16_t*, int, int, std::uint8_t*,
                               std::uint8_t*) {}
inline void weightedRows(const std::uint8_t* const*, const std::uint16_t*, int, int, std::uint16_t*) {}
inline void mixRows(const std::uint16_t*, const std::uint16_t*, std::uint16_t, int, std::uint8_t*) {}
inline void widen(const std::uint8_t*, int, std::uint16_t*) {}
inline void rows(const std::uint16_t*, const std::uint16_t*, int, int, std::uint16_t*) {}
inline void columnsToBytes(const std::uint16_t*, const std::uint16_t* const*, const std::uint16_t* const*,
                           const std::uint16_t*, int, int, std::uint8_t*) {}
#endif

}  // namespace MPSGaussianRowsWide512
