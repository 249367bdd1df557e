// Clone-stamp and restore dabs. The pipelines blend premultiplied source-over, so a dab changes
// only the pixels its brush covers and never erases what earlier dabs of a stroke painted.

#include "Src/Rendering/Shaders/BrushAlpha.h"
#include "Src/Rendering/Shaders/ShaderSupport.h"
#include "Src/Rendering/Shaders/TexelRun.h"

#include <algorithm>
#include <cmath>

#include "Platform/Metal/MTLBlend.h"
#include "Platform/Metal/MTLLibrary.h"

using namespace shader;

namespace {

// Varyings: 0-1 brush coordinate, 2-3 corner entry of buffer 2, 4-5 corner entry of buffer 3.
void cloneStampVertex(const MTLVertexArguments& args, std::uint32_t vid, MTLVertexOut& out) {
    const simd_float2 brush = vertexFloat2(args, 1, vid);
    const simd_float2 first = vertexFloat2(args, 2, vid), second = vertexFloat2(args, 3, vid);
    out.position = transformPoint(args, 4, vertexFloat2(args, 0, vid));
    out.varyings[0] = brush.x, out.varyings[1] = brush.y;
    out.varyings[2] = first.x, out.varyings[3] = first.y;
    out.varyings[4] = second.x, out.varyings[5] = second.y;
}

bool insideUnitSquare(float u, float v) { return u >= 0 && u <= 1 && v >= 0 && v <= 1; }

using MTLBlend::Lanes;

// A bgra8 texel's channels in memory order, as readAt scales them.
inline Lanes texels(const std::uint8_t* p) { return MTLBlend::bytesToLanes(p) * (1.0f / 255.0f); }

// The span's texels read along a texel run (see texelRun), scaled by the brush and opacity. The
// filter is the sampler's, with the run's one set of weights; on texel centres it is the texel.
void paintTexelRun(const MTLTexture& picture, const TexelRun& run, const MTLTexture* brush, float opacity,
                   const MTLFragmentSpan& span, simd_float4* out) {
    const bool centred = run.fx == 0 && run.fy == 0;
    const float wa = (1 - run.fx) * (1 - run.fy), wb = run.fx * (1 - run.fy), wc = (1 - run.fx) * run.fy,
                wd = run.fx * run.fy;
    const bool bgra = picture.pixelFormat() == MTLPixelFormat::bgra8Unorm;
    if (bgra && span.overTarget) {
        // Blended straight onto the target: the colours stay in the bytes' order, never built.
        forEachBrushBatch(brush, span, [&](int start, int count, const float* weights) {
            const std::uint8_t* top = run.top + run.stride * start;
            const std::uint8_t* bottom = run.bottom + run.stride * start;
            std::uint8_t* target = span.overTarget + start * 4;
            for (int k = 0; k < count; ++k, top += run.stride, bottom += run.stride, target += 4) {
                const float weight = weights[k] * opacity;
                if (!(weight > 0)) continue;
                const Lanes sample = centred ? texels(top)
                                             : texels(top) * wa + texels(top + run.right) * wb + texels(bottom) * wc +
                                                   texels(bottom + run.right) * wd;
                MTLBlend::premultipliedOver(target, sample * weight);
            }
        });
        span.wroteTarget = true;
        return;
    }
    forEachBrushBatch(brush, span, [&](int start, int count, const float* weights) {
        const std::uint8_t* top = run.top + run.stride * start;
        const std::uint8_t* bottom = run.bottom + run.stride * start;
        for (int k = 0, i = start; k < count; ++k, ++i, top += run.stride, bottom += run.stride) {
            const float weight = weights[k] * opacity;
            if (!(weight > 0)) {
                out[i] = {};
            } else if (centred) {
                out[i] = picture.readAt(top) * weight;
            } else if (bgra) {
                const Lanes sample = texels(top) * wa + texels(top + run.right) * wb + texels(bottom) * wc +
                                     texels(bottom + run.right) * wd;
                out[i] = simd_float4{sample[2], sample[1], sample[0], sample[3]} * weight;
            } else {
                const simd_float4 a = picture.readAt(top), b = picture.readAt(top + run.right);
                const simd_float4 c = picture.readAt(bottom), d = picture.readAt(bottom + run.right);
                const simd_float4 sample{
                    a.x * wa + b.x * wb + c.x * wc + d.x * wd, a.y * wa + b.y * wb + c.y * wc + d.y * wd,
                    a.z * wa + b.z * wb + c.z * wc + d.z * wd, a.w * wa + b.w * wb + c.w * wc + d.w * wd};
                out[i] = sample * weight;
            }
        }
    });
}

// The pixels [from, to) of a span whose varying k lies within 0 to 1, for a varying that steps
// evenly (so the pixels inside are one run); the same test as insideUnitSquare makes per pixel.
void insideRun(const MTLFragmentSpan& span, int k, int& from, int& to) {
    const auto inside = [&](int i) {
        const float t = varying(span, k, i);
        return t >= 0 && t <= 1;
    };
    const auto search = [&](int lo, int hi, bool rising, auto&& holds) {  // first i where holds(i) == rising
        while (lo < hi) {
            const int middle = lo + (hi - lo) / 2;
            if (holds(middle) == rising)
                hi = middle;
            else
                lo = middle + 1;
        }
        return lo;
    };
    const float step = span.steps[k];
    // The coordinate moves one way, so the inside pixels begin where it crosses the near edge.
    const auto beforeFar = [&](int i) { return step >= 0 ? varying(span, k, i) <= 1 : varying(span, k, i) >= 0; };
    const auto pastNear = [&](int i) { return step >= 0 ? varying(span, k, i) >= 0 : varying(span, k, i) <= 1; };
    from = inside(0) ? 0 : search(0, span.count, true, pastNear);
    to = from < span.count && inside(from) ? search(from, span.count, false, beforeFar) : from;
}

void cloneStampFragment(const MTLFragmentArguments& args, const MTLFragmentSpan& span, simd_float4* out) {
    const MTLTexture* source = args.textures[0];
    const float opacity = fragmentFloat(args, 0, 1.0f);
    if (source == nullptr) return std::fill(out, out + span.count, simd_float4{});
    // Pixels whose source lies beyond the picture paint nothing, as the per-pixel path decides; a
    // stroke carried past the picture's edge has whole spans of them.
    int from = 0, to = 0;
    const float v = varying(span, 3, 0);
    if (span.steps[3] == 0 && std::isfinite(span.steps[2]) && std::isfinite(varying(span, 2, 0))) {
        if (v >= 0 && v <= 1) insideRun(span, 2, from, to);
    } else {
        to = span.count;
    }
    if (!span.overTarget || from == to) {
        std::fill(out, out + from, simd_float4{});
        std::fill(out + to, out + span.count, simd_float4{});
    }
    if (from == to) {
        span.wroteTarget = span.overTarget != nullptr;
        return;
    }
    float varyings[4];  // the brush's and the source's coordinates, all this function reads
    for (int k = 0; k < 4; ++k) varyings[k] = varying(span, k, from);
    MTLFragmentSpan inside{span.x + from, span.y, to - from, from == 0 ? span.varyings : varyings, span.steps};
    if (span.overTarget) inside.overTarget = span.overTarget + from * 4;
    TexelRun run;
    if (texelRun(*source, inside, 2, run)) {
        paintTexelRun(*source, run, args.textures[1], opacity, inside, out + from);
        span.wroteTarget = inside.wroteTarget;
        return;
    }
    if (span.overTarget) {
        std::fill(out, out + from, simd_float4{});
        std::fill(out + to, out + span.count, simd_float4{});
    }
    forEachBrushBatch(args.textures[1], span, [&](int start, int count, const float* weights) {
        for (int k = 0, i = start; k < count; ++k, ++i) {
            if (i < from || i >= to) continue;
            const float u = varying(span, 2, i), v = varying(span, 3, i), weight = weights[k] * opacity;
            out[i] = weight > 0 && insideUnitSquare(u, v) ? source->sampleLinear(u, v) * weight : simd_float4{};
        }
    });
}

float fract(float v) { return v - std::floor(v); }

// Paints the reference box tiled over the picture, anchored at the box, so neighbouring dabs join
// up; the pattern picture adds a fine grain to the brush.
void cloneStampTextureFragment(const MTLFragmentArguments& args, const MTLFragmentSpan& span, simd_float4* out) {
    const MTLTexture* pattern = args.textures[2];
    const MTLTexture* reference = args.textures[3];
    const simd_float2 target = bufferValue<simd_float2>(args.buffers[0]);
    const simd_float2 box = bufferValue<simd_float2>(args.buffers[1]);
    const simd_float2 grain = bufferValue<simd_float2>(args.buffers[2]);
    const simd_float2 origin = bufferValue<simd_float2>(args.buffers[3]);
    const float opacity = fragmentFloat(args, 4, 1.0f);
    if (reference == nullptr || box.x <= 0 || box.y <= 0) return std::fill(out, out + span.count, simd_float4{});
    forEachBrushBatch(args.textures[1], span, [&](int start, int count, const float* weights) {
        for (int k = 0, i = start; k < count; ++k, ++i) {
            float weight = weights[k] * opacity;
            if (!(weight > 0)) {
                out[i] = {};
                continue;
            }
            const float px = varying(span, 4, i) * target.x, py = varying(span, 5, i) * target.y;
            const simd_float4 color =
                reference->sampleLinear(fract((px - origin.x) / box.x), fract((py - origin.y) / box.y));
            if (pattern != nullptr && grain.x > 0 && grain.y > 0) {
                const simd_float4 g = pattern->sampleLinear(fract(px / grain.x), fract(py / grain.y));
                weight *= 0.75f + 0.25f * g.w;
            }
            out[i] = color * weight;
        }
    });
}

// Varyings: 0-1 brush coordinate, 2-3 the square's coordinate.
void restoreDrawerVertex(const MTLVertexArguments& args, std::uint32_t vid, MTLVertexOut& out) {
    const simd_float2 brush = vertexFloat2(args, 1, vid), square = vertexFloat2(args, 2, vid);
    out.position = transformPoint(args, 3, vertexFloat2(args, 0, vid));
    out.varyings[0] = brush.x, out.varyings[1] = brush.y;
    out.varyings[2] = square.x, out.varyings[3] = square.y;
}

// The picture as opened, under the brush and scaled by the opacity.
void restoreDrawerFragment(const MTLFragmentArguments& args, const MTLFragmentSpan& span, simd_float4* out) {
    const MTLTexture* opened = args.textures[0];
    const float opacity = fragmentFloat(args, 0, 1.0f);
    if (opened == nullptr) return std::fill(out, out + span.count, simd_float4{});
    TexelRun run;
    if (texelRun(*opened, span, 2, run)) return paintTexelRun(*opened, run, args.textures[2], opacity, span, out);
    forEachBrushBatch(args.textures[2], span, [&](int start, int count, const float* weights) {
        for (int k = 0, i = start; k < count; ++k, ++i) {
            const float weight = weights[k] * opacity;
            out[i] =
                weight > 0 ? opened->sampleLinear(varying(span, 2, i), varying(span, 3, i)) * weight : simd_float4{};
        }
    });
}

MTLShaderRegistration cloneVertexRegistration("cloneStampVertex", cloneStampVertex, 6);
MTLShaderRegistration cloneFragmentRegistration("cloneStampFragment", cloneStampFragment);
MTLShaderRegistration cloneTextureRegistration("cloneStampTextureFragment", cloneStampTextureFragment);
MTLShaderRegistration restoreVertexRegistration("restoreDrawerVertex", restoreDrawerVertex, 4);
MTLShaderRegistration restoreFragmentRegistration("restoreDrawerFragment", restoreDrawerFragment);

}  // namespace
