#pragma once
// The rasterizer's blends eight pixels at a time, for processors with 256-bit vectors.

#include <cstdint>

#include "Platform/Metal/MTLTypes.h"

namespace MTLBlendWide {

// Whether this processor runs them and they are not turned off.
bool available();
// Turns them off and on again, so that tests can hold both widths to the general blend's bytes.
void setEnabled(bool enabled);
// Blends the colour, its alpha scaled by each pixel's weight, source-over onto the first pixels of
// the row, eight at a time, with the four-lane blend's bytes; returns how many it blended (a
// multiple of eight, the rest left to the caller). Bgra: the target's bytes are B, G, R, A.
int weightedOver(std::uint8_t* row, int count, const simd_float4& color, const float* weights, bool bgra);

}  // namespace MTLBlendWide
