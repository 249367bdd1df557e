#include "Src/Rendering/Shaders/BrushAlpha.h"
#include "Src/Rendering/Shaders/ShaderSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/Metal/MTLRasterizer.h"
#include "Src/Rendering/Shaders/BrushAlphaLanes.h"

namespace shader {

namespace {

// Four columns at a time, or eight where the processor can.
void brushAlphas(const MTLTexture& brush, const MTLFragmentSpan& span, int start, int count, float* alphas) {
    if (count >= 8 && brushAlphasWide(brush, span, start, count, alphas)) return;
    BrushLanes<4>::alphas(brush, span, start, count, alphas);
}

// Whether any of the texels x .. x + Texels - 1 of a 4-byte row has a non-zero alpha.
template <int Texels>
bool anyCovered(const std::uint8_t* row, int x) {
    constexpr std::uint64_t kAlphas = 0xFF000000FF000000ull;
    std::uint64_t q[Texels / 2], any = 0;
    std::memcpy(q, row + x * 4, sizeof(q));
    for (std::uint64_t pair : q) any |= pair;
    return (any & kAlphas) != 0;
}

// The first and last texel of [from, to] in a 4-byte brush row whose alpha is not zero; first >
// last when none is. Sixteen, then four texels per step: the row's transparent ends are what the
// search walks, for every span of every dab.
void coveredTexels(const std::uint8_t* row, int from, int to, int& first, int& last) {
    first = from;
    while (first + 16 <= to + 1 && !anyCovered<16>(row, first)) first += 16;
    while (first + 4 <= to + 1 && !anyCovered<4>(row, first)) first += 4;
    while (first <= to && row[first * 4 + 3] == 0) ++first;
    last = to;
    while (last - 15 >= first && !anyCovered<16>(row, last - 15)) last -= 16;
    while (last - 3 >= first && !anyCovered<4>(row, last - 3)) last -= 4;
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

// Most of a round brush's square is transparent at its corners: only the pixels [from, to) of
// start .. start + count - 1 have filter taps that reach a covered texel of the two brush rows, the
// rest weigh exactly zero. False when the span's coordinates are not finite.
bool coveredPixels(const MTLTexture& brush, const MTLFragmentSpan& span, int start, int count, int& from, int& to) {
    const float w = static_cast<float>(brush.width()), h = static_cast<float>(brush.height());
    const int lastY = static_cast<int>(brush.height()) - 1;
    const float u = span.varyings[0], du = span.steps[0];
    float ty = span.varyings[1] * h - 0.5f;
    ty = ty < -1 ? -1 : (ty > h ? h : ty);
    const int y = static_cast<int>(ty + 1) - 1;
    const int y0 = y < 0 ? 0 : (y > lastY ? lastY : y), y1 = y + 1 > lastY ? lastY : (y + 1 < 0 ? 0 : y + 1);
    if (!std::isfinite(u) || !std::isfinite(du) || !std::isfinite(ty)) return false;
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
    from = to = end;
    if (lo > hi) return true;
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
    return true;
}

void coveredBrushAlphas(const MTLTexture& brush, const MTLFragmentSpan& span, int start, int count, float* alphas) {
    int from, to;
    if (!coveredPixels(brush, span, start, count, from, to)) return brushAlphas(brush, span, start, count, alphas);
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

bool brushStampOver(const MTLTexture* brush, const MTLFragmentSpan& span, const simd_float4& color) {
    std::uint8_t* target = span.sourceOverTarget;
    if (!brush || !target || brush->bytesPerPixel() != 4 || span.steps[1] != 0 || brush->width() < 2 ||
        MTLRasterizer::generalPathsOnly())
        return false;
    int from, to;
    if (!coveredPixels(*brush, span, 0, span.count, from, to)) return false;
    span.wroteTarget = true;
    if (from >= to) return true;
    target += std::size_t(from) * 4;
    if (to - from >= 8 && brushStampOverWide(*brush, span, from, to - from, color, target)) return true;
    if (span.bgraTarget)
        BrushLanes<4>::over<true>(*brush, span, from, to - from, color, target);
    else
        BrushLanes<4>::over<false>(*brush, span, from, to - from, color, target);
    return true;
}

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
