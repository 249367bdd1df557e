#pragma once
// A wide Gaussian keeps no detail finer than a few pixels: the picture is shrunk by a whole factor
// through a tent filter, blurred there by the remaining sigma, and stretched back linearly. The
// source is read once and the destination written once; the small picture stays in cache.

#include "Platform/MetalPerformanceShaders/MPSImagePlane.h"

namespace MPSReducedGaussian {

// The factor the picture may shrink by for sigma; below 2 the blur runs at full resolution.
int shrinkFactor(float sigma);

// Source and destination: the same size, separate storage; edges clamped; factor >= 2.
void blur(const MPSImagePlane& source, const MPSImagePlane& destination, float sigma, int factor);

}  // namespace MPSReducedGaussian
