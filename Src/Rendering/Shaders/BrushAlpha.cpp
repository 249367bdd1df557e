#include "Src/Rendering/Shaders/BrushAlpha.h"
#include "Src/Rendering/Shaders/ShaderSupport.h"

#include <cstring>

#include "Platform/Metal/MTLRasterizer.h"

namespace shader {

namespace {

typedef float Lanes __attribute__((vector_size(16)));
typedef int IntLanes __attribute__((vector_size(16)));

// Bilinear alpha of a 4-byte brush along one span. The quad is axis-aligned, so the rows and the
// vertical weight are the span's; only the columns change from pixel to pixel.
void brushAlphas(const MTLTexture& brush, const MTLFragmentSpan& span, int start, int count,
                 float* __restrict alphas) {
    const float w = static_cast<float>(brush.width()), h = static_cast<float>(brush.height());
    const int lastX = static_cast<int>(brush.width()) - 1, lastY = static_cast<int>(brush.height()) - 1;
    float ty = span.varyings[1] * h - 0.5f;
    ty = ty < -1 ? -1 : (ty > h ? h : ty);
    const int y = static_cast<int>(ty + 1) - 1;
    const float fy = ty - y;
    const int y0 = y < 0 ? 0 : (y > lastY ? lastY : y), y1 = y + 1 > lastY ? lastY : (y + 1 < 0 ? 0 : y + 1);
    const std::uint8_t* __restrict r0 = brush.row(static_cast<std::size_t>(y0)) + 3;
    const std::uint8_t* __restrict r1 = brush.row(static_cast<std::size_t>(y1)) + 3;
    const float u = span.varyings[0], du = span.steps[0];
    // The columns four at a time in vector lanes, the texel loads alone, then the blend over plain
    // arrays, which the compiler vectorises.
    alignas(16) int first[kAlphaBatch], second[kAlphaBatch];
    alignas(16) float fraction[kAlphaBatch];
    const Lanes lanes = {0, 1, 2, 3}, low = {-1, -1, -1, -1}, high = {w, w, w, w};
    const IntLanes zero = {0, 0, 0, 0}, last = {lastX, lastX, lastX, lastX};
    for (int k = 0; k < count; k += 4) {
        const Lanes index = __builtin_convertvector(IntLanes{start + k, start + k, start + k, start + k}, Lanes) + lanes;
        Lanes tx = (u + du * index) * w - 0.5f;
        tx = tx < low ? low : tx;
        tx = tx > high ? high : tx;
        const IntLanes x = __builtin_convertvector(tx + 1.0f, IntLanes) - 1;
        const Lanes fx = tx - __builtin_convertvector(x, Lanes);
        IntLanes x0 = x < zero ? zero : x, x1 = x + 1;
        x0 = x0 > last ? last : x0;
        x1 = x1 > last ? last : (x1 < zero ? zero : x1);
        std::memcpy(first + k, &x0, sizeof(x0));
        std::memcpy(second + k, &x1, sizeof(x1));
        std::memcpy(fraction + k, &fx, sizeof(fx));
    }
    std::uint8_t a0[kAlphaBatch], a1[kAlphaBatch], b0[kAlphaBatch], b1[kAlphaBatch];
    for (int k = 0; k < count; ++k) {
        a0[k] = r0[first[k] * 4], a1[k] = r0[second[k] * 4], b0[k] = r1[first[k] * 4], b1[k] = r1[second[k] * 4];
    }
    for (int k = 0; k < count; ++k) {
        const float top = a0[k] + (a1[k] - a0[k]) * fraction[k];
        const float bottom = b0[k] + (b1[k] - b0[k]) * fraction[k];
        alphas[k] = (top + (bottom - top) * fy) * (1.0f / 255.0f);
    }
}

// Bilinear alpha of a 4-byte texture at texel coordinates (tx, ty), clamped to the edge.
float alphaAt(const MTLTexture& brush, float tx, float ty) {
    const float w = static_cast<float>(brush.width()), h = static_cast<float>(brush.height());
    tx = tx < -1 ? -1 : (tx > w ? w : tx);
    ty = ty < -1 ? -1 : (ty > h ? h : ty);
    const int x = static_cast<int>(tx + 1) - 1, y = static_cast<int>(ty + 1) - 1;
    const float fx = tx - x, fy = ty - y;
    const int lastX = static_cast<int>(brush.width()) - 1, lastY = static_cast<int>(brush.height()) - 1;
    const int x0 = x < 0 ? 0 : (x > lastX ? lastX : x), x1 = x + 1 > lastX ? lastX : (x + 1 < 0 ? 0 : x + 1);
    const int y0 = y < 0 ? 0 : (y > lastY ? lastY : y), y1 = y + 1 > lastY ? lastY : (y + 1 < 0 ? 0 : y + 1);
    const std::uint8_t* r0 = brush.row(static_cast<std::size_t>(y0)) + 3;
    const std::uint8_t* r1 = brush.row(static_cast<std::size_t>(y1)) + 3;
    const float top = r0[x0 * 4] + (r0[x1 * 4] - r0[x0 * 4]) * fx;
    const float bottom = r1[x0 * 4] + (r1[x1 * 4] - r1[x0 * 4]) * fx;
    return (top + (bottom - top) * fy) * (1.0f / 255.0f);
}

}  // namespace

void brushWeights(const MTLTexture* brush, const MTLFragmentSpan& span, int start, int count, float* weights) {
    if (brush == nullptr) {
        std::fill(weights, weights + count, 1.0f);
        return;
    }
    if (brush->bytesPerPixel() != 4) {
        for (int k = 0; k < count; ++k)
            weights[k] = brush->sampleLinear(varying(span, 0, start + k), varying(span, 1, start + k)).w;
        return;
    }
    if (span.steps[1] == 0 && !MTLRasterizer::generalPathsOnly()) return brushAlphas(*brush, span, start, count, weights);
    const float w = static_cast<float>(brush->width()), h = static_cast<float>(brush->height());
    for (int k = 0; k < count; ++k)
        weights[k] = alphaAt(*brush, varying(span, 0, start + k) * w - 0.5f, varying(span, 1, start + k) * h - 0.5f);
}

}  // namespace shader
