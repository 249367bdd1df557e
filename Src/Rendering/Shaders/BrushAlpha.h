#pragma once
// The brush picture's alpha under a dab, for the shaders that stamp with it: batched along
// axis-aligned spans, where only the column changes from pixel to pixel, else pixel by pixel.

#include <algorithm>

#include "Platform/Metal/MTLShaderTypes.h"
#include "Platform/Metal/MTLTexture.h"

namespace shader {

constexpr int kAlphaBatch = 256;  // a multiple of 4: alphas are made four at a time

// Pixels start .. start + count - 1 of the span (count <= kAlphaBatch): the bilinear alpha of the
// brush picture at varyings 0-1, or 1 everywhere without a brush picture.
void brushWeights(const MTLTexture* brush, const MTLFragmentSpan& span, int start, int count, float* weights);

// Blends the colour, its alpha scaled by the brush's, onto the span's source-over target itself and
// sets wroteTarget; false, with nothing done, where the span offers no such target or the brush
// cannot be read row by row.
bool brushStampOver(const MTLTexture* brush, const MTLFragmentSpan& span, const simd_float4& color);

// Calls body(start, count, weights) over the whole span, a batch at a time.
template <typename Body>
void forEachBrushBatch(const MTLTexture* brush, const MTLFragmentSpan& span, Body&& body) {
    float weights[kAlphaBatch];
    for (int start = 0; start < span.count; start += kAlphaBatch) {
        const int count = std::min(kAlphaBatch, span.count - start);
        brushWeights(brush, span, start, count, weights);
        body(start, count, static_cast<const float*>(weights));
    }
}

}  // namespace shader
