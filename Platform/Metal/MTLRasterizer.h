#pragma once
// Runs recorded passes: triangle rasterisation with pixel-centre coverage, blending,
// compute grids and copies.

#include "Platform/Metal/MTLCommandEncoder.h"

#include <vector>

namespace MTLRasterizer {
void executeRenderPass(const MTLRenderCommandEncoder::Pass& pass);
// Whether next can run row by row together with previous: same target, no clear, and neither
// reads the target while drawing into it.
bool canJoin(const MTLRenderCommandEncoder::Pass& previous, const MTLRenderCommandEncoder::Pass& next);
// Passes that pairwise canJoin, run as one.
void executeRenderPasses(const std::vector<const MTLRenderCommandEncoder::Pass*>& passes);
void executeDispatch(const MTLComputeCommandEncoder::Dispatch& dispatch);
// Blends through the per-channel general blend and lets shaders take their per-pixel paths, so
// that tests can hold the fast paths to the general paths' bytes.
void setGeneralPathsOnly(bool generalOnly);
bool generalPathsOnly();
}  // namespace MTLRasterizer
