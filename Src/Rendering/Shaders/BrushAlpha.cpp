#include "Src/Rendering/Shaders/BrushAlpha.h"
#include "Src/Rendering/Shaders/ShaderSupport.h"

#include <algorithm>
#include <cmath>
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
void brushAlphas(const MTLTexture& brush, const MTLFragmentSpan& span, int start, int count, float* __restrict alphas) {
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
        const Lanes index =
            __builtin_convertvector(IntLanes{start + k, start + k, start + k, start + k}, Lanes) + lanes;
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

// The first and last texel of [from, to] in a 4-byte brush row whose alpha is not zero; first >
// last when none is. Four texels per load: the row's transparent ends are what the search walks.
void coveredTexels(const std::uint8_t* row, int from, int to, int& first, int& last) {
    constexpr std::uint64_t kAlphas = 0xFF000000FF000000ull;
    const auto fourCovered = [row](int x) {
        std::uint64_t q[2];
        std::memcpy(q, row + x * 4, 16);
        return ((q[0] | q[1]) & kAlphas) != 0;
    };
    first = from;
    while (first + 4 <= to + 1 && !fourCovered(first)) first += 4;
    while (first <= to && row[first * 4 + 3] == 0) ++first;
    last = to;
    while (last - 3 >= first && !fourCovered(last - 3)) last -= 4;
    while (last >= first && row[last * 4 + 3] == 0) --last;
}

// The brush texel column that brushAlphas takes for pixel i of the span: the same arithmetic, so
// the same column.
int brushColumn(float u, float du, float w, int i) {
    float tx = (u + du * static_cast<float>(i)) * w - 0.5f;
    tx = tx < -1 ? -1 : (tx > w ? w : tx);
    return static_cast<int>(tx + 1.0f) - 1;
}

// The first i in [from, to) where covered(i) holds, for a predicate that holds from some i on;
// the walk starts at the guess, which the caller makes close.
template <typename Predicate>
int firstWhere(int from, int to, double guess, Predicate&& covered) {
    int i = !(guess > from) ? from : (guess < to ? static_cast<int>(guess) : to);
    if (i < to && covered(i)) {
        while (i > from && covered(i - 1)) --i;
        return i;
    }
    while (i < to && !covered(i)) ++i;
    return i;
}

// Most of a round brush's square is transparent at its corners: only the pixels whose filter
// taps reach a covered texel of the two brush rows are filtered, the rest weigh exactly zero.
void coveredBrushAlphas(const MTLTexture& brush, const MTLFragmentSpan& span, int start, int count, float* alphas) {
    const float w = static_cast<float>(brush.width()), h = static_cast<float>(brush.height());
    const int lastY = static_cast<int>(brush.height()) - 1;
    const float u = span.varyings[0], du = span.steps[0];
    float ty = span.varyings[1] * h - 0.5f;
    ty = ty < -1 ? -1 : (ty > h ? h : ty);
    const int y = static_cast<int>(ty + 1) - 1;
    const int y0 = y < 0 ? 0 : (y > lastY ? lastY : y), y1 = y + 1 > lastY ? lastY : (y + 1 < 0 ? 0 : y + 1);
    if (!std::isfinite(u) || !std::isfinite(du) || !std::isfinite(ty))
        return brushAlphas(brush, span, start, count, alphas);
    const int end = start + count;
    // The pixel's two taps, clamped to the row as brushAlphas clamps them.
    const int lastX = static_cast<int>(brush.width()) - 1;
    const auto clampX = [lastX](int x) { return x < 0 ? 0 : (x > lastX ? lastX : x); };
    // Only the texels the span's taps reach are searched: a dab's row is shaded in two spans.
    const int columnA = brushColumn(u, du, w, start), columnB = brushColumn(u, du, w, end - 1);
    const int reachFrom = clampX(std::min(columnA, columnB)), reachTo = clampX(std::max(columnA, columnB) + 1);
    int first0, last0, first1, last1;
    coveredTexels(brush.row(static_cast<std::size_t>(y0)), reachFrom, reachTo, first0, last0);
    coveredTexels(brush.row(static_cast<std::size_t>(y1)), reachFrom, reachTo, first1, last1);
    const int lo = std::min(first0, first1), hi = std::max(last0, last1);
    int from = end, to = end;
    if (lo <= hi) {
        // Columns only grow along the span when du >= 0 and only shrink otherwise.
        const auto reachesLo = [&](int i) { return clampX(brushColumn(u, du, w, i) + 1) >= lo; };
        const auto withinHi = [&](int i) { return clampX(brushColumn(u, du, w, i)) <= hi; };
        // Where the span's texel coordinate crosses texel coordinate t, for the walks to start at.
        const auto crossing = [&](double t) { return ((t + 0.5) / w - u) / du; };
        const double toLo = crossing(lo - 1), pastHi = crossing(hi + 1);
        if (du >= 0) {
            from = firstWhere(start, end, toLo, reachesLo);
            to = firstWhere(from, end, pastHi, [&](int i) { return !withinHi(i); });
        } else {
            from = firstWhere(start, end, pastHi, withinHi);
            to = firstWhere(from, end, toLo, [&](int i) { return !reachesLo(i); });
        }
    }
    std::fill(alphas, alphas + (from - start), 0.0f);
    if (from < to) brushAlphas(brush, span, from, to - from, alphas + (from - start));
    std::fill(alphas + (to - start), alphas + count, 0.0f);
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
        return coveredBrushAlphas(*brush, span, start, count, weights);
    const float w = static_cast<float>(brush->width()), h = static_cast<float>(brush->height());
    for (int k = 0; k < count; ++k)
        weights[k] = alphaAt(*brush, varying(span, 0, start + k) * w - 0.5f, varying(span, 1, start + k) * h - 0.5f);
}

}  // namespace shader
