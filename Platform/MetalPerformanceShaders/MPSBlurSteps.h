#pragma once
// The fixed-point steps the blur's passes are made of, over a run of values: thirty-two or sixteen at a
// time where the processor has AVX-512 or AVX2, eight with the portable vectors, then one by one. Values are 8.8
// fixed point, a weight a fraction in 1/65536; a pair's weight applies to the mean of its two taps.

#include <cstdint>
#include <vector>

namespace mps {

// The most values a step may take per instruction: 32 (AVX-512), 16 (AVX2) or 8 (portable), as
// far as the processor has them. Tests narrow it to hold each width to the portable steps.
void limitStepWidth(int values);

// Room in storage for a line of width pixels with radius pixels (rounded up to 8) before and after
// it, the line starting a cache line: where it starts. The widest row filter reads it aligned.
std::uint16_t* paddedLine(std::vector<std::uint16_t>& storage, int width, int radius);
// A line of width pixels with radius pixels before and after it: those take the edge pixels.
void padEdges(std::uint16_t* padded, int width, int radius);
// Bytes to 8.8 fixed point.
void widen(const std::uint8_t* bytes, int count, std::uint16_t* words);
// The row filter of a line padded by radius pixels (4 values each) on both sides.
void rowFilter(const std::uint16_t* line, const std::uint16_t* weights, int radius, int count, std::uint16_t* out);
// The column filter over lines: weights[0] on centre, weights[j] on above[j] and below[j].
void columnFilter(const std::uint16_t* centre, const std::uint16_t* const* above, const std::uint16_t* const* below,
                  const std::uint16_t* weights, int radius, int count, std::uint16_t* out);
// The same into rounded bytes.
void columnFilter(const std::uint16_t* centre, const std::uint16_t* const* above, const std::uint16_t* const* below,
                  const std::uint16_t* weights, int radius, int count, std::uint8_t* out);
// The column filter into rounded bytes for two rows at once, which share most of their lines:
// lines[0 .. 2 radius + 1] are the row-filtered lines from radius above the first row to radius below
// the second. Without a second row (null), only lines[0 .. 2 radius] are read.
void columnFilterPair(const std::uint16_t* const* lines, const std::uint16_t* weights, int radius, int count,
                      std::uint8_t* first, std::uint8_t* second);
// Sum of weights[t] times byte row t, for t < taps.
void weightedRows(const std::uint8_t* const* rows, const std::uint16_t* weights, int taps, int count,
                  std::uint16_t* out);
// top * (1 - weight) + bottom * weight into rounded bytes, weight in 1/65535.
void mixRows(const std::uint16_t* top, const std::uint16_t* bottom, std::uint16_t weight, int count, std::uint8_t* out);

}  // namespace mps
