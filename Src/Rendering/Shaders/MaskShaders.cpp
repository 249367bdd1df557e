// Brush stamps into the mask and the merge of lasso textures into it.

#include "Src/Rendering/Shaders/BrushAlpha.h"
#include "Src/Rendering/Shaders/ShaderSupport.h"

#include <algorithm>
#include <cstring>

#include "Platform/Metal/MTLBlend.h"
#include "Platform/Metal/MTLLibrary.h"
#include "Platform/Metal/MTLRasterizer.h"

using namespace shader;

namespace {

void maskDrawerVertex(const MTLVertexArguments& args, std::uint32_t vid, MTLVertexOut& out) {
    const simd_float2 t = vertexFloat2(args, 1, vid);
    out.position = transformPoint(args, 2, vertexFloat2(args, 0, vid));
    out.varyings[0] = t.x, out.varyings[1] = t.y;
}

// The stamp colour with the brush picture's alpha; without a brush picture a hard disc.
void maskDrawerFragment(const MTLFragmentArguments& args, const MTLFragmentSpan& span, simd_float4* out) {
    const simd_float4 color =
        args.lengths[0] >= sizeof(simd_float4) ? bufferValue<simd_float4>(args.buffers[0]) : simd_float4{1, 1, 1, 1};
    const MTLTexture* brush = args.textures[0];
    if (brushStampOver(brush, span, color)) return;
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

// The merge's bytes written straight into the mask when it is the target itself: uncovered pixels
// keep their bytes (a mix with no white is the pixel itself), covered ones get the same mix in the
// bytes' own order. False when the span must go through the colours.
bool mergesInPlace(const MTLTexture* mask, const MTLTexture* lasso, const MTLFragmentSpan& span) {
    if (!mask || !lasso || !span.directTarget || MTLRasterizer::generalPathsOnly()) return false;
    if (mask->pixelFormat() != MTLPixelFormat::bgra8Unorm || lasso->bytesPerPixel() != 4) return false;
    if (span.y < 0 || std::size_t(span.y) >= lasso->height() || std::size_t(span.x + span.count) > lasso->width())
        return false;
    std::uint8_t* pixels = span.directTarget;
    if (std::size_t(span.y) >= mask->height() || pixels != mask->row(std::size_t(span.y)) + std::size_t(span.x) * 4)
        return false;
    const std::uint8_t* coverage = lasso->row(std::size_t(span.y)) + std::size_t(span.x) * 4 + 3;
    constexpr float k = 1.0f / 255.0f;
    for (int i = 0; i < span.count; ++i, pixels += 4) {
        if (coverage[i * 4] == 0) continue;
        const float t = coverage[i * 4] * k;
        const MTLBlend::Lanes mixed = MTLBlend::bytesToLanes(pixels) * k * (1 - t) + t;
        const MTLBlend::Bytes bytes = __builtin_convertvector(MTLBlend::toUnorm8(mixed), MTLBlend::Bytes);
        std::memcpy(pixels, &bytes, sizeof(bytes));
    }
    span.wroteTarget = true;
    return true;
}

// Marks (white) wherever the lasso texture is covered, in proportion to its coverage, and keeps
// every pixel already marked; reads both textures at the pixel itself, so the mask may be the target.
void mergeFragment(const MTLFragmentArguments& args, const MTLFragmentSpan& span, simd_float4* out) {
    const MTLTexture* mask = args.textures[0];
    const MTLTexture* lasso = args.textures[1];
    if (mergesInPlace(mask, lasso, span)) return;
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
