#include "Src/Rendering/Shaders/BrushAlpha.h"
#include "Src/Rendering/Shaders/ShaderSupport.h"

#include <cstring>

#include "Platform/Metal/MTLRasterizer.h"

namespace shader {

namespace {

typedef float Lanes __attribute__((vector_size(16)));
typedef int IntLanes __attribute__((vector_size(16)));

typedef unsigned UintLanes __attribute__((vector_size(16)));
typedef unsigned long long PairLanes __attribute__((vector_size(16)));

// The alpha bytes of texels first and second of a row, four columns at a time. Each column's two
// texels lie within the pair of neighbours starting at pair (clamped so as not to pass the row's
// end), so one 8-byte load per row and column fetches both.
struct TexelPairs {
    const std::uint8_t* row;
    IntLanes pair, secondOfFirst, secondOfSecond;  // lanes set where a texel is the pair's second

    void alphas(Lanes& first, Lanes& second) const {
        std::uint64_t q[4];
        for (int i = 0; i < 4; ++i) std::memcpy(&q[i], row + pair[i] * 4, 8);
        const UintLanes low = UintLanes(PairLanes{q[0], q[1]}), high = UintLanes(PairLanes{q[2], q[3]});
        const UintLanes left = __builtin_shufflevector(low, high, 0, 2, 4, 6) >> 24;
        const UintLanes right = __builtin_shufflevector(low, high, 1, 3, 5, 7) >> 24;
        first = __builtin_convertvector(IntLanes(secondOfFirst ? right : left), Lanes);
        second = __builtin_convertvector(IntLanes(secondOfSecond ? right : left), Lanes);
    }
};

// Bilinear alpha of a 4-byte brush at least two texels wide along one span. The quad is
// axis-aligned, so the rows and the vertical weight are the span's; only the columns change from
// pixel to pixel. The arithmetic is the sampler's, term by term, so the alphas are its alphas.
void brushAlphas(const MTLTexture& brush, const MTLFragmentSpan& span, int start, int count,
                 float* __restrict alphas) {
    const float w = static_cast<float>(brush.width()), h = static_cast<float>(brush.height());
    const int lastX = static_cast<int>(brush.width()) - 1, lastY = static_cast<int>(brush.height()) - 1;
    float ty = span.varyings[1] * h - 0.5f;
    ty = ty < -1 ? -1 : (ty > h ? h : ty);
    const int y = static_cast<int>(ty + 1) - 1;
    const float fy = ty - y;
    const int y0 = y < 0 ? 0 : (y > lastY ? lastY : y), y1 = y + 1 > lastY ? lastY : (y + 1 < 0 ? 0 : y + 1);
    TexelPairs top{brush.row(static_cast<std::size_t>(y0)), {}, {}, {}};
    TexelPairs bottom{brush.row(static_cast<std::size_t>(y1)), {}, {}, {}};
    const float u = span.varyings[0], du = span.steps[0];
    const Lanes lanes = {0, 1, 2, 3}, low = {-1, -1, -1, -1}, high = {w, w, w, w};
    const IntLanes zero = {0, 0, 0, 0}, last = {lastX, lastX, lastX, lastX}, lastPair = last - 1;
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
        // Where fx is NaN the texels do not matter, but their addresses still stay in the row.
        const IntLanes pair = x0 > lastPair ? lastPair : x0;
        top.pair = bottom.pair = pair;
        top.secondOfFirst = bottom.secondOfFirst = x0 != pair;
        top.secondOfSecond = bottom.secondOfSecond = x1 != pair;
        Lanes a0, a1, b0, b1;
        top.alphas(a0, a1);
        bottom.alphas(b0, b1);
        const Lanes upper = a0 + (a1 - a0) * fx, lower = b0 + (b1 - b0) * fx;
        const Lanes alpha = (upper + (lower - upper) * fy) * (1.0f / 255.0f);
        if (k + 4 <= count) {
            std::memcpy(alphas + k, &alpha, sizeof(alpha));
        } else {
            for (int i = 0; k + i < count; ++i) alphas[k + i] = alpha[i];
        }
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
    if (span.steps[1] == 0 && brush->width() >= 2 && !MTLRasterizer::generalPathsOnly())
        return brushAlphas(*brush, span, start, count, weights);
    const float w = static_cast<float>(brush->width()), h = static_cast<float>(brush->height());
    for (int k = 0; k < count; ++k)
        weights[k] = alphaAt(*brush, varying(span, 0, start + k) * w - 0.5f, varying(span, 1, start + k) * h - 0.5f);
}

}  // namespace shader
