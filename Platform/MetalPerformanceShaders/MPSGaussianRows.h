#pragma once
// The Gaussian at full resolution for small sigmas: per output row, the column filter over the
// source rows into a 16-bit line, then the row filter of that line, two pixels per instruction.
// Every byte is read from memory once; rows run in bands over the row pool.

#include "Platform/MetalPerformanceShaders/MPSGaussianTaps.h"
#include "Platform/MetalPerformanceShaders/MPSImagePlane.h"

namespace MPSGaussianRows {

// Source and destination: the same size, separate storage; edges clamped.
void blur(const MPSImagePlane& source, const MPSImagePlane& destination, const mps::SymmetricTaps& taps);

}  // namespace MPSGaussianRows
