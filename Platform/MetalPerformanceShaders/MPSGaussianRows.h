#pragma once
// The Gaussian at full resolution for small sigmas, in 8.8 fixed point. The picture is cut into
// tiles (a band of rows, a few hundred pixels wide), each keeping a ring of row-filtered lines small
// enough for the first-level cache: every source row is widened and filtered along once per tile,
// and each output row is the column filter over the ring. Tiles run over the row pool.

#include "Platform/MetalPerformanceShaders/MPSGaussianTaps.h"
#include "Platform/MetalPerformanceShaders/MPSImagePlane.h"

namespace MPSGaussianRows {

// Source and destination: the same size, separate storage; edges clamped.
void blur(const MPSImagePlane& source, const MPSImagePlane& destination, const mps::SymmetricTaps& taps);

}  // namespace MPSGaussianRows
