// Brush stamps into the mask and the merge of lasso textures into it.

#include "Src/Rendering/Shaders/BrushAlpha.h"
#include "Src/Rendering/Shaders/ShaderSupport.h"

#include <algorithm>

#include "Platform/Metal/MTLLibrary.h"

using namespace shader;

namespace {

void maskDrawerVertex(const MTLVertexArguments& args, std::uint32_t vid, MTLVertexOut& out) {
    const simd_float2 t = vertexFloat2(args, 1, vid);
    out.position = transformPoint(args, 2, vertexFloat2(args, 0, vid));
    out.varyings[0] = t.x, out.varyings[1] = t.y;
}

// The stamp colour with the brush picture's alpha; without a brush picture a hard disc.
void maskDrawerFragment(const MTLFragmentArguments& args, const MTLFragmentSpan& span, simd_float4* out) {
    const simd_float4 color = args.lengths[0] >= sizeof(simd_float4) ? bufferValue<simd_float4>(args.buffers[0])
                                                                     : simd_float4{1, 1, 1, 1};
    const MTLTexture* brush = args.textures[0];
    if (brush != nullptr && span.weights != nullptr) {
        for (int start = 0; start < span.count; start += kAlphaBatch)
            brushWeights(brush, span, start, std::min(kAlphaBatch, span.count - start), span.weights + start);
        span.color = color;
        span.weighted = true;
        return;
    }
    if (brush != nullptr) {
        forEachBrushBatch(brush, span, [&](int start, int count, const float* alphas) {
            for (int k = 0; k < count; ++k) out[start + k] = {color.x, color.y, color.z, color.w * alphas[k]};
        });
        return;
    }
    for (int i = 0; i < span.count; ++i) {
        const float dx = varying(span, 0, i) - 0.5f, dy = varying(span, 1, i) - 0.5f;
        out[i] = {color.x, color.y, color.z, color.w * (dx * dx + dy * dy <= 0.25f ? 1.0f : 0.0f)};
    }
}

void mergeVertex(const MTLVertexArguments& args, std::uint32_t vid, MTLVertexOut& out) {
    const simd_float2 p = vertexFloat2(args, 0, vid), t = vertexFloat2(args, 1, vid);
    out.position = {p.x, p.y, 0, 1};
    out.varyings[0] = t.x, out.varyings[1] = t.y;
}

// Marks (white) wherever the lasso texture is covered, in proportion to its coverage, and keeps
// every pixel already marked; reads both textures at the pixel itself, so the mask may be the target.
void mergeFragment(const MTLFragmentArguments& args, const MTLFragmentSpan& span, simd_float4* out) {
    const MTLTexture* mask = args.textures[0];
    const MTLTexture* lasso = args.textures[1];
    for (int i = 0; i < span.count; ++i) {
        const long x = span.x + i;
        const simd_float4 current = mask ? mask->read(x, span.y) : simd_float4{0, 0, 0, 1};
        const float coverage = lasso ? lasso->read(x, span.y).w : 0.0f;
        out[i] = mix(current, simd_float4{1, 1, 1, 1}, coverage);
    }
}

MTLShaderRegistration maskVertexRegistration("maskDrawerVertex", maskDrawerVertex, 2);
MTLShaderRegistration maskFragmentRegistration("maskDrawerFragment", maskDrawerFragment);
MTLShaderRegistration mergeVertexRegistration("mergeVertex", mergeVertex, 2);
MTLShaderRegistration mergeFragmentRegistration("mergeFragment", mergeFragment);

}  // namespace
