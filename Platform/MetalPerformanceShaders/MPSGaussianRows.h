#pragma once
// The Gaussian at full resolution for small sigmas, in 8.8 fixed point. Each band of rows keeps a
// ring of row-filtered lines: every source row is widened and filtered along once, and each output
// row is the column filter over the ring. Bands run over the row pool.

#include "Platform/MetalPerformanceShaders/MPSGaussianTaps.h"
#include "Platform/MetalPerformanceShaders/MPSImagePlane.h"

namespace MPSGaussianRows {

// Source and destination: the same size, separate storage; edges clamped.
void blur(const MPSImagePlane& source, const MPSImagePlane& destination, const mps::SymmetricTaps& taps);

}  // namespace MPSGaussianRows
