/*
 * Executes recorded render passes and compute dispatches on the CPU. A draw first goes through its
 * vertex function, which yields screen positions and varying planes for its triangles; then bands
 * of rows run on the row pool, find the covered span of each triangle, call the fragment function
 * on it and blend the result into the target's bytes. Preparation is done on the calling thread,
 * and the bands only read what it produced, so they need no locks. Passes may be run together when
 * they share a target that none of them samples; canJoin tests this for a pair, and
 * executeRenderPasses relies on it.
 */
#include "Platform/Metal/MTLRasterizer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "Platform/Foundation/Log.h"
#include "Platform/Metal/MTLBlend.h"
#include "Platform/Metal/MTLBlendLanes.h"
#include "Platform/Metal/MTLBlendWide.h"
#include "Platform/Metal/MTLParallel.h"

namespace {

// Also the size of the colour and weight buffers that shadeRows keeps on its stack, so a span
// handed to a fragment function must never be longer.
constexpr int kSpanChunk = 256;          // pixels shaded per fragment call
constexpr int kMinPixelsPerTask = 8192;  // smaller passes are not worth waking the pool

// Sends blended draws through the general per-channel formula instead of the fast paths. Atomic
// because it may be set on one thread while another prepares a draw.
std::atomic<bool> generalOnly{false};

inline std::uint8_t toUnorm8(float v) {
    // Written as a negated test so that NaN becomes 0 too, instead of reaching the integer
    // conversion. In range, adding a half rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    return static_cast<std::uint8_t>(v * 255.0f + 0.5f);
}

// Channel byte offsets of red, green, blue, alpha in a 4-byte render target.
struct ChannelOrder {
    int r, g, b, a;
};

// These two orders are the only ones handed out, so testing r == 2 elsewhere is enough to
// recognise BGRA.
ChannelOrder orderOf(MTLPixelFormat format) {
    if (format == MTLPixelFormat::bgra8Unorm) return {2, 1, 0, 3};
    if (format == MTLPixelFormat::rgba8Unorm) return {0, 1, 2, 3};
    fatalError("Render target pixel format not supported");
}

// Turns the pixel minimum into rows for forRows: a width of 1000 gives 8 rows, and one above 8192
// gives 1. The inner max keeps a zero width from dividing by zero.
int minRowsPerTask(int width) { return std::max(1, kMinPixelsPerTask / std::max(1, width)); }

// Clear

void clearTarget(MTLTexture& target, const MTLClearColor& color) {
    const ChannelOrder order = orderOf(target.pixelFormat());
    // The colour is converted once, in the target's byte order, so the rows below are plain byte
    // copies.
    std::uint8_t pixel[4];
    pixel[order.r] = toUnorm8(static_cast<float>(color.red));
    pixel[order.g] = toUnorm8(static_cast<float>(color.green));
    pixel[order.b] = toUnorm8(static_cast<float>(color.blue));
    pixel[order.a] = toUnorm8(static_cast<float>(color.alpha));
    const int width = static_cast<int>(target.width());
    MTLParallel::forRows(0, static_cast<int>(target.height()), minRowsPerTask(width), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            std::uint8_t* row = target.row(static_cast<std::size_t>(y));
            std::memcpy(row, pixel, 4);
            // Doubling copies fill the row in log steps.
            std::size_t filled = 4, total = static_cast<std::size_t>(width) * 4;
            // For a width of 5, total is 20 bytes and filled goes 4, 8, 16, 20; the min cuts the
            // last copy to 4 bytes so that it stays inside the row.
            while (filled < total) {
                const std::size_t n = std::min(filled, total - filled);
                std::memcpy(row + filled, row, n);
                filled += n;
            }
        }
    });
}

// Blending

inline float factor(MTLBlendFactor f, float channelSource, float channelDestination, const simd_float4& s,
                    const simd_float4& d) {
    // For the alpha channel the caller passes the alphas as the channel values, so the colour
    // factors then act as alpha factors.
    switch (f) {
        case MTLBlendFactor::zero: return 0;
        case MTLBlendFactor::one: return 1;
        case MTLBlendFactor::sourceColor: return channelSource;
        case MTLBlendFactor::oneMinusSourceColor: return 1 - channelSource;
        case MTLBlendFactor::sourceAlpha: return s.w;
        case MTLBlendFactor::oneMinusSourceAlpha: return 1 - s.w;
        case MTLBlendFactor::destinationColor: return channelDestination;
        case MTLBlendFactor::oneMinusDestinationColor: return 1 - channelDestination;
        case MTLBlendFactor::destinationAlpha: return d.w;
        case MTLBlendFactor::oneMinusDestinationAlpha: return 1 - d.w;
    }
    return 0;
}

inline float combine(MTLBlendOperation op, float source, float destination) {
    switch (op) {
        case MTLBlendOperation::add: return source + destination;
        case MTLBlendOperation::subtract: return source - destination;
        case MTLBlendOperation::reverseSubtract: return destination - source;
        case MTLBlendOperation::min: return std::min(source, destination);
        case MTLBlendOperation::max: return std::max(source, destination);
    }
    return source;
}

inline float blendChannel(const MTLRenderPipelineColorAttachmentDescriptor& a, bool alpha, float cs, float cd,
                          const simd_float4& s, const simd_float4& d) {
    // Colour and alpha have their own factors and operation, and the flag picks the set.
    const MTLBlendFactor fs = alpha ? a.sourceAlphaBlendFactor : a.sourceRGBBlendFactor;
    const MTLBlendFactor fd = alpha ? a.destinationAlphaBlendFactor : a.destinationRGBBlendFactor;
    const MTLBlendOperation op = alpha ? a.alphaBlendOperation : a.rgbBlendOperation;
    // Metal applies min and max to the unweighted colours.
    if (op == MTLBlendOperation::min || op == MTLBlendOperation::max) return combine(op, cs, cd);
    // With sourceAlpha and oneMinusSourceAlpha, a source of 0.8 at alpha 0.25 over 0.4 gives 0.8 *
    // 0.25 + 0.4 * 0.75 = 0.5.
    return combine(op, cs * factor(fs, cs, cd, s, d), cd * factor(fd, cs, cd, s, d));
}

// The first three are fixed formulas with their own loops; general looks up the attachment's
// factors and operations for each pixel.
enum class BlendMode { replace, sourceOver, premultipliedOver, general };

BlendMode blendModeOf(const MTLRenderPipelineColorAttachmentDescriptor& a) {
    // Tested before generalOnly, so an unblended draw stays a plain overwrite whatever that flag
    // says.
    if (!a.isBlendingEnabled) return BlendMode::replace;
    if (generalOnly) return BlendMode::general;
    // Alpha must be weighted by sourceAlpha as well, so it is multiplied by itself: 0.5 over an
    // opaque pixel gives 0.25 + 0.5 = 0.75. A pipeline that uses factor one for alpha alone does
    // not match and falls to general.
    if (a.rgbBlendOperation == MTLBlendOperation::add && a.alphaBlendOperation == MTLBlendOperation::add &&
        a.sourceRGBBlendFactor == MTLBlendFactor::sourceAlpha &&
        a.sourceAlphaBlendFactor == MTLBlendFactor::sourceAlpha &&
        a.destinationRGBBlendFactor == MTLBlendFactor::oneMinusSourceAlpha &&
        a.destinationAlphaBlendFactor == MTLBlendFactor::oneMinusSourceAlpha)
        return BlendMode::sourceOver;
    // The source colour already carries its alpha here, so it is added unweighted and only the
    // destination is scaled.
    if (a.rgbBlendOperation == MTLBlendOperation::add && a.alphaBlendOperation == MTLBlendOperation::add &&
        a.sourceRGBBlendFactor == MTLBlendFactor::one && a.sourceAlphaBlendFactor == MTLBlendFactor::one &&
        a.destinationRGBBlendFactor == MTLBlendFactor::oneMinusSourceAlpha &&
        a.destinationAlphaBlendFactor == MTLBlendFactor::oneMinusSourceAlpha)
        return BlendMode::premultipliedOver;
    return BlendMode::general;
}

using MTLBlend::IntLanes;
using MTLBlend::Lanes;
using MTLBlend::toUnorm8;

// The colours blended premultiplied source-over, in the target's byte order.
template <bool Bgra>
void writePremultipliedOver(std::uint8_t* row, int count, const simd_float4* colors) {
    for (int i = 0; i < count; ++i, row += 4) {
        const simd_float4 s = colors[i];
        // Red and blue swap places for BGRA so that the lanes line up with the bytes in memory.
        MTLBlend::premultipliedOver(row, Bgra ? Lanes{s.z, s.y, s.x, s.w} : Lanes{s.x, s.y, s.z, s.w});
    }
}

void writePremultipliedOver(std::uint8_t* row, int count, const simd_float4* colors, ChannelOrder o) {
    if (o.r == 2) return writePremultipliedOver<true>(row, count, colors);
    writePremultipliedOver<false>(row, count, colors);
}

using Four = BlendLanes<4>;

template <bool Bgra>
void sourceOverFour(std::uint8_t* pixels, const simd_float4* colors) {
    // Transposes four RGBA pixels into one vector per channel. The first round pairs them up, as
    // in r0 r1 g0 g1 and r2 r3 g2 g3; the second joins the halves into r0 r1 r2 r3 and g0 g1 g2
    // g3, and likewise for blue and alpha.
    Lanes c[4];
    std::memcpy(c, colors, sizeof(c));
    const Lanes rg01 = __builtin_shufflevector(c[0], c[1], 0, 4, 1, 5);
    const Lanes rg23 = __builtin_shufflevector(c[2], c[3], 0, 4, 1, 5);
    const Lanes ba01 = __builtin_shufflevector(c[0], c[1], 2, 6, 3, 7);
    const Lanes ba23 = __builtin_shufflevector(c[2], c[3], 2, 6, 3, 7);
    Four::sourceOver<Bgra>(
        pixels, __builtin_shufflevector(rg01, rg23, 0, 1, 4, 5), __builtin_shufflevector(rg01, rg23, 2, 3, 6, 7),
        __builtin_shufflevector(ba01, ba23, 0, 1, 4, 5), __builtin_shufflevector(ba01, ba23, 2, 3, 6, 7));
}

// One colour for the four pixels, each with its own weight, so no transposing is needed.
template <bool Bgra>
void weightedOverFour(std::uint8_t* pixels, const simd_float4& color, const float* weights) {
    Four::weightedOver<Bgra>(pixels, color.x, color.y, color.z, color.w, weights);
}

// Runs four(pixels, i) over the row four pixels at a time; the last few go through a padded copy.
template <typename Four>
void inFours(std::uint8_t* row, int count, Four&& four) {
    // With a count of 10, four runs on the row at 0 and 4, then once at 8 on the copy, of which
    // two pixels go back. Working on the row itself there would touch bytes past the span, which
    // may belong to another triangle or lie outside the row.
    int i = 0;
    for (; i + 4 <= count; i += 4) four(row + i * 4, i);
    if (i == count) return;
    std::uint8_t pixels[16] = {};
    std::memcpy(pixels, row + i * 4, std::size_t(count - i) * 4);
    four(pixels, i);
    std::memcpy(row + i * 4, pixels, std::size_t(count - i) * 4);
}

template <bool Bgra>
void writeSourceOver(std::uint8_t* row, int count, const simd_float4* colors) {
    inFours(row, count, [&](std::uint8_t* pixels, int i) {
        // The same test that ends the loop in inFours: when it fails, this is the padded call, and
        // fewer than four colours remain to be read.
        if (i + 4 <= count) return sourceOverFour<Bgra>(pixels, colors + i);
        simd_float4 tail[4] = {};  // transparent padding leaves its bytes as they are
        std::copy(colors + i, colors + count, tail);
        sourceOverFour<Bgra>(pixels, tail);
    });
}

template <bool Bgra>
void writeWeightedOver(std::uint8_t* row, int count, const simd_float4& color, const float* weights) {
    // Eight at a time where the processor can, the rest four at a time.
    if (count >= 8 && MTLBlendWide::available()) {
        // The wide version reports how many pixels it finished; row, weights and count move on
        // together so that the rest starts at the first pixel not yet blended.
        const int done = MTLBlendWide::weightedOver(row, count, color, weights, Bgra);
        row += done * 4, weights += done, count -= done;
    }
    inFours(row, count, [&](std::uint8_t* pixels, int i) {
        // The weights need the same care as the pixels: on the padded call fewer than four are
        // left, so they are copied into a full group.
        if (i + 4 <= count) return weightedOverFour<Bgra>(pixels, color, weights + i);
        float tail[4] = {};  // padding whose bytes are not copied back
        std::copy(weights + i, weights + count, tail);
        weightedOverFour<Bgra>(pixels, color, tail);
    });
}

void writeWeightedOver(std::uint8_t* row, int count, const simd_float4& color, const float* weights, ChannelOrder o) {
    if (o.r == 2) return writeWeightedOver<true>(row, count, color, weights);
    writeWeightedOver<false>(row, count, color, weights);
}

// Stores the colours a fragment function returned when it did not write the target itself. The two
// source-over modes leave early; replace and general share the loop below.
void writeSpan(std::uint8_t* row, int count, const simd_float4* colors, ChannelOrder o, BlendMode mode,
               const MTLRenderPipelineColorAttachmentDescriptor& attachment) {
    constexpr float inv = 1.0f / 255.0f;
    if (mode == BlendMode::sourceOver) {
        if (o.r == 2) return writeSourceOver<true>(row, count, colors);
        return writeSourceOver<false>(row, count, colors);
    }
    if (mode == BlendMode::premultipliedOver) return writePremultipliedOver(row, count, colors, o);
    for (int i = 0; i < count; ++i, row += 4) {
        simd_float4 s = colors[i];
        if (mode == BlendMode::general) {
            // The destination is read through the same byte order as it is written, and scaled to
            // 0..1 to match the shader's colours.
            const simd_float4 d{row[o.r] * inv, row[o.g] * inv, row[o.b] * inv, row[o.a] * inv};
            // The four results are computed before s is assigned, so each channel still sees the
            // shader's original alpha.
            s = {blendChannel(attachment, false, s.x, d.x, s, d), blendChannel(attachment, false, s.y, d.y, s, d),
                 blendChannel(attachment, false, s.z, d.z, s, d), blendChannel(attachment, true, s.w, d.w, s, d)};
        }
        row[o.r] = toUnorm8(s.x);
        row[o.g] = toUnorm8(s.y);
        row[o.b] = toUnorm8(s.z);
        row[o.a] = toUnorm8(s.w);
    }
}

// Triangle set-up: edges in canonical form so that triangles sharing an edge compute the
// same crossing and the top-left rule gives each pixel centre to exactly one of them.

struct ScreenVertex {
    // Position in target pixels, with y growing downwards; pixel centres lie at halves.
    double x, y;
};

struct Edge {
    double a, b, c;  // canonical line a*x + b*y + c
    double sign;     // the interior is where sign * line >= 0
    bool inclusive;  // top-left edges own the pixel centres lying on them
};

// Rows are half-open and already clipped. A varying k at point (x, y) is planeA[k] * x + planeB[k]
// * y + planeC[k].
struct Triangle {
    Edge edges[3];
    int yBegin, yEnd;
    double planeA[MTLMaxVaryings], planeB[MTLMaxVaryings], planeC[MTLMaxVaryings];
};

Edge makeEdge(ScreenVertex p, ScreenVertex q, ScreenVertex opposite) {
    // Puts the upper end first, or the left one when level. Two triangles that walk a shared edge
    // in opposite directions thus get identical a, b and c, rounding included.
    if (q.y < p.y || (q.y == p.y && q.x < p.x)) std::swap(p, q);
    Edge e;
    e.a = q.y - p.y;
    e.b = -(q.x - p.x);
    e.c = -e.a * p.x - e.b * p.y;
    // The third vertex tells which side is inside, so either winding works.
    e.sign = (e.a * opposite.x + e.b * opposite.y + e.c) >= 0 ? 1.0 : -1.0;
    // A positive a has the interior to the right, which makes a left edge; a level edge with
    // positive b has it below, which makes a top edge. For (0,0)-(4,0) with the third vertex at
    // (0,4), a is 0, b is -4 and sign is -1, so the signed b is 4 and the edge is inclusive.
    const double a = e.sign * e.a, b = e.sign * e.b;
    e.inclusive = a > 0 || (a == 0 && b > 0);
    return e;
}

bool setUp(const ScreenVertex (&v)[3], const MTLVertexOut* (&out)[3], int varyings, int clipY0, int clipY1,
           Triangle& t) {
    // Twice the signed area. Zero means the vertices lie on a line, and the planes below divide by
    // it; a non-finite value comes from bad vertex positions.
    const double det = (v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[2].x - v[0].x) * (v[1].y - v[0].y);
    if (det == 0 || !std::isfinite(det)) return false;
    t.edges[0] = makeEdge(v[0], v[1], v[2]);
    t.edges[1] = makeEdge(v[1], v[2], v[0]);
    t.edges[2] = makeEdge(v[2], v[0], v[1]);
    const double minY = std::min({v[0].y, v[1].y, v[2].y}), maxY = std::max({v[0].y, v[1].y, v[2].y});
    // A slightly generous range: minY 2.6 gives row 2, whose centre at 2.5 is outside, and spanOf
    // turns that row away. Clamping comes before the cast, so far-off vertices cannot overflow an
    // int.
    t.yBegin = static_cast<int>(std::clamp(std::floor(minY - 0.5), double(clipY0), double(clipY1)));
    t.yEnd = static_cast<int>(std::clamp(std::ceil(maxY + 0.5), double(clipY0), double(clipY1)));
    // Solves for the plane through the three vertex values. Varyings are linear in screen space;
    // they are not corrected by w.
    for (int k = 0; k < varyings; ++k) {
        const double d1 = out[1]->varyings[k] - out[0]->varyings[k], d2 = out[2]->varyings[k] - out[0]->varyings[k];
        t.planeA[k] = (d1 * (v[2].y - v[0].y) - d2 * (v[1].y - v[0].y)) / det;
        t.planeB[k] = ((v[1].x - v[0].x) * d2 - (v[2].x - v[0].x) * d1) / det;
        t.planeC[k] = out[0]->varyings[k] - t.planeA[k] * v[0].x - t.planeB[k] * v[0].y;
    }
    return true;
}

// Pixel columns [x0, x1) of row y whose centres the triangle covers.
bool spanOf(const Triangle& t, int y, int clipX0, int clipX1, int& x0, int& x1) {
    const double yc = y + 0.5;
    double lo = clipX0, hi = clipX1;  // as column indices: lo inclusive, hi exclusive
    for (const Edge& e : t.edges) {
        const double a = e.sign * e.a;
        // A level edge never crosses the row, so it either rejects the row as a whole or puts no
        // limit on the columns.
        if (a == 0) {
            const double value = e.sign * (e.b * yc + e.c);
            if (value < 0 || (value == 0 && !e.inclusive)) return false;
            continue;
        }
        // Uses the unsigned line, so both neighbours get the same number. An edge at x = 10.5
        // gives 10: as a left edge it starts at column 10, as a right edge it ends before column
        // 10, so that pixel is drawn once.
        const double crossing = -(e.b * yc + e.c) / e.a - 0.5;  // centre x = column + 0.5
        if (a > 0) {
            lo = std::max(lo, e.inclusive ? std::ceil(crossing) : std::floor(crossing) + 1);
        } else {
            hi = std::min(hi, e.inclusive ? std::floor(crossing) + 1 : std::ceil(crossing));
        }
    }
    // Checked before the casts; from here on both values lie within the clip range and convert
    // exactly.
    if (!(lo < hi)) return false;
    x0 = static_cast<int>(lo);
    x1 = static_cast<int>(hi);
    return true;
}

// What a draw's bands share, read by several threads at once. It points at the recorded draw and
// the target without owning them, so both must outlive the run.
struct DrawContext {
    const MTLRenderCommandEncoder::Draw* draw;
    MTLTexture* target;
    MTLFragmentArguments fragment;
    ChannelOrder order;
    BlendMode mode;
    // Unblended onto bgra8Unorm: shaders may store the final bytes themselves.
    bool direct;
    bool blendsOnto;  // premultiplied source-over onto bgra8Unorm: shaders may blend themselves
    int varyings;
    int clipX0, clipX1, clipY0, clipY1;
};

void shadeRows(const DrawContext& ctx, const std::vector<Triangle>& triangles, int y0, int y1) {
    // Local buffers, so bands running at the same time do not share scratch space.
    simd_float4 colors[kSpanChunk];
    float weights[kSpanChunk];
    float start[MTLMaxVaryings], steps[MTLMaxVaryings];
    const auto shade = ctx.draw->pipeline->fragmentFunction();
    const auto& attachment = ctx.draw->pipeline->colorAttachment();
    for (int y = y0; y < y1; ++y) {
        for (const Triangle& t : triangles) {
            if (y < t.yBegin || y >= t.yEnd) continue;
            int x0, x1;
            if (!spanOf(t, y, ctx.clipX0, ctx.clipX1, x0, x1)) continue;
            std::uint8_t* row = ctx.target->row(static_cast<std::size_t>(y));
            // A span of 600 pixels is shaded as 256, 256 and 88.
            for (int x = x0; x < x1; x += kSpanChunk) {
                const int count = std::min(kSpanChunk, x1 - x);
                for (int k = 0; k < ctx.varyings; ++k) {
                    // Evaluated afresh from the plane at the centre of the chunk's first pixel, in
                    // double, so stepping errors do not carry over from one chunk to the next.
                    start[k] = static_cast<float>(t.planeA[k] * (x + 0.5) + t.planeB[k] * (y + 0.5) + t.planeC[k]);
                    steps[k] = static_cast<float>(t.planeA[k]);
                }
                MTLFragmentSpan span{x, y, count, start, steps};
                std::uint8_t* pixels = row + static_cast<std::size_t>(x) * 4;
                // The pointers are offers that depend on the blend mode. A shader may take one and
                // say so through the span's flags, or ignore them and fill colors. The span is new
                // for each chunk, so a flag never carries over.
                if (ctx.direct) span.directTarget = pixels;
                if (ctx.blendsOnto) span.overTarget = pixels;
                if (ctx.mode == BlendMode::sourceOver) {
                    span.weights = weights;
                    span.sourceOverTarget = pixels;
                    span.bgraTarget = ctx.order.r == 2;
                }
                shade(ctx.fragment, span, colors);
                // A weighted result is one colour plus a weight per pixel, still to be blended
                // here; wroteTarget means the pixels are finished, and blending again would apply
                // the draw twice.
                if (span.weighted)
                    writeWeightedOver(pixels, count, span.color, weights, ctx.order);
                else if (!span.wroteTarget)
                    writeSpan(pixels, count, colors, ctx.order, ctx.mode, attachment);
            }
        }
    }
}

struct PreparedDraw {
    DrawContext ctx;
    std::vector<Triangle> triangles;
    int yBegin = 0, yEnd = 0, spanWidth = 1;
    bool writesWholeTarget = false;  // an unblended quad over every pixel: a clear before it is moot
};

bool isWholeTargetQuad(const std::vector<ScreenVertex>& screen, const MTLTexture& target) {
    if (screen.size() != 4) return false;
    const double w = double(target.width()), h = double(target.height());
    for (const auto& v : screen)
        if ((v.x != 0 && v.x != w) || (v.y != 0 && v.y != h)) return false;
    // The four corners, each once.
    int corners = 0;
    // Each corner sets its own bit: (0,0) is 1, (w,0) is 2, (0,h) is 4 and (w,h) is 8. A repeated
    // corner leaves another bit unset, so the sum falls short of 0xF.
    for (const auto& v : screen) corners |= 1 << ((v.x == w ? 1 : 0) + (v.y == h ? 2 : 0));
    return corners == 0xF;
}

// Runs the vertex stage and sets up the triangles; false when the draw covers nothing.
bool prepareDraw(const MTLRenderCommandEncoder::Draw& draw, MTLTexture& target, PreparedDraw& prepared) {
    const auto& pipeline = *draw.pipeline;
    // Also keeps vertexCount - 2 below from wrapping round, as the count is unsigned.
    if (draw.vertexCount < 3) return false;
    if (draw.primitive != MTLPrimitiveType::triangleStrip && draw.primitive != MTLPrimitiveType::triangle) return false;

    MTLVertexArguments vertexArguments;
    for (int i = 0; i < MTLMaxBindings; ++i) {
        vertexArguments.buffers[i] = draw.vertexBuffers[i].pointer();
        // An unbound slot gets length 0, so a shader can tell it from a bound one.
        vertexArguments.lengths[i] = draw.vertexBuffers[i].isBound() ? draw.vertexBuffers[i].length() : 0;
    }
    const MTLViewport viewport =
        draw.viewport.value_or(MTLViewport{0, 0, double(target.width()), double(target.height()), 0, 1});
    std::vector<MTLVertexOut> outs(draw.vertexCount);
    std::vector<ScreenVertex> screen(draw.vertexCount);
    // Vertices run once each, up front, so the triangles of a strip share their results.
    for (std::size_t i = 0; i < draw.vertexCount; ++i) {
        pipeline.vertexFunction()(vertexArguments, static_cast<std::uint32_t>(draw.vertexStart + i), outs[i]);
        const simd_float4 p = outs[i].position;
        // A w of zero is taken as 1 to avoid dividing by it.
        const double w = p.w != 0 ? p.w : 1.0;
        // Maps -1..1 onto the viewport and flips y: on a target 200 wide, x of -1, 0 and 1 land at
        // 0, 100 and 200, while y of 1 lands on the top row.
        screen[i] = {viewport.originX + (p.x / w + 1) * 0.5 * viewport.width,
                     viewport.originY + (1 - p.y / w) * 0.5 * viewport.height};
    }

    DrawContext& ctx = prepared.ctx;
    ctx.draw = &draw;
    ctx.target = &target;
    for (int i = 0; i < MTLMaxBindings; ++i) {
        ctx.fragment.textures[i] = draw.fragmentTextures[i].get();
        ctx.fragment.buffers[i] = draw.fragmentBuffers[i].pointer();
        ctx.fragment.lengths[i] = draw.fragmentBuffers[i].isBound() ? draw.fragmentBuffers[i].length() : 0;
    }
    ctx.order = orderOf(target.pixelFormat());
    ctx.mode = blendModeOf(pipeline.colorAttachment());
    ctx.direct = ctx.mode == BlendMode::replace && target.pixelFormat() == MTLPixelFormat::bgra8Unorm;
    ctx.blendsOnto = ctx.mode == BlendMode::premultipliedOver && target.pixelFormat() == MTLPixelFormat::bgra8Unorm;
    ctx.varyings = pipeline.varyingCount();
    const auto clampTo = [](double v, std::size_t limit) {
        return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(limit)));
    };
    // Keeps whole pixels inside the viewport: an origin of 10.4 and a width of 20 give columns 11
    // to 29, as clipX1 is 30 and exclusive.
    ctx.clipX0 = clampTo(std::ceil(viewport.originX), target.width());
    ctx.clipX1 = clampTo(std::floor(viewport.originX + viewport.width), target.width());
    ctx.clipY0 = clampTo(std::ceil(viewport.originY), target.height());
    ctx.clipY1 = clampTo(std::floor(viewport.originY + viewport.height), target.height());
    if (ctx.clipX0 >= ctx.clipX1 || ctx.clipY0 >= ctx.clipY1) return false;

    std::vector<Triangle>& triangles = prepared.triangles;
    const bool strip = draw.primitive == MTLPrimitiveType::triangleStrip;
    // Four strip vertices make triangles 0-1-2 and 1-2-3. In a list of seven, the seventh vertex
    // belongs to no triangle and is ignored.
    const std::size_t count = strip ? draw.vertexCount - 2 : draw.vertexCount / 3;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t base = strip ? i : i * 3;
        const ScreenVertex v[3] = {screen[base], screen[base + 1], screen[base + 2]};
        const MTLVertexOut* o[3] = {&outs[base], &outs[base + 1], &outs[base + 2]};
        Triangle t;
        // Triangles without area are dropped here; strips often contain them as joins.
        if (setUp(v, o, ctx.varyings, ctx.clipY0, ctx.clipY1, t)) triangles.push_back(t);
    }
    if (triangles.empty()) return false;
    int yBegin = ctx.clipY1, yEnd = ctx.clipY0;
    double minX = ctx.clipX1, maxX = ctx.clipX0;
    for (const auto& t : triangles) {
        yBegin = std::min(yBegin, t.yBegin);
        yEnd = std::max(yEnd, t.yEnd);
    }
    for (const auto& s : screen) minX = std::min(minX, s.x), maxX = std::max(maxX, s.x);
    // The width of the box around the vertices, an estimate used for sizing the bands and not for
    // clipping.
    prepared.spanWidth = static_cast<int>(std::clamp(maxX - minX, 1.0, double(target.width())));
    prepared.yBegin = yBegin;
    prepared.yEnd = yEnd;
    // The draw must be unblended, or the old pixels would still show through. A draw with an
    // explicit viewport does not qualify, even if that viewport spans the target.
    prepared.writesWholeTarget = ctx.mode == BlendMode::replace && !draw.viewport && isWholeTargetQuad(screen, target);
    return true;
}

// The most pixels any one row of [yBegin, yEnd) shades, all draws together: a move's 25
// overlapping stamps make short rows heavy, and the bands are sized by that.
int heaviestRow(const std::vector<PreparedDraw>& draws, int yBegin, int yEnd) {
    // Holds the change in load at each row, with one extra entry for draws that end at yEnd. Width
    // 100 on rows 0-3 and width 50 on rows 2-5 store +100, +50, -100 and -50 at 0, 2, 4 and 6; the
    // running sum peaks at 150 on rows 2 and 3.
    std::vector<int> change(static_cast<std::size_t>(yEnd - yBegin) + 1, 0);
    for (const auto& draw : draws) {
        change[static_cast<std::size_t>(draw.yBegin - yBegin)] += draw.spanWidth;
        change[static_cast<std::size_t>(draw.yEnd - yBegin)] -= draw.spanWidth;
    }
    int row = 0, heaviest = 1;
    for (int c : change) heaviest = std::max(heaviest, row += c);
    return heaviest;
}

bool samples(const MTLRenderCommandEncoder::Pass& pass, const MTLTexture* texture) {
    for (const auto& draw : pass.draws)
        for (const auto& bound : draw.fragmentTextures)
            if (bound.get() == texture) return true;
    return false;
}

}  // namespace

// Joined passes are drawn band by band, so while one band is on the second pass another may still
// be on the first. A draw that samples the target would then read a mix of both, which is why
// neither pass may do so. A clear in the second pass would have to fall between the two, which a
// joined run has no place for.
bool MTLRasterizer::canJoin(const MTLRenderCommandEncoder::Pass& previous, const MTLRenderCommandEncoder::Pass& next) {
    const MTLTexture* target = previous.attachment.texture.get();
    return next.attachment.texture.get() == target && next.attachment.loadAction != MTLLoadAction::clear &&
           !samples(previous, target) && !samples(next, target);
}

// Takes the target, load action and clear colour from the first pass alone, so the later ones must
// have passed canJoin.
void MTLRasterizer::executeRenderPasses(const std::vector<const MTLRenderCommandEncoder::Pass*>& passes) {
    if (passes.empty()) return;
    MTLTexture& target = *passes.front()->attachment.texture;
    std::vector<PreparedDraw> draws;
    int yBegin = static_cast<int>(target.height()), yEnd = 0;
    for (const auto* pass : passes)
        for (const auto& draw : pass->draws) {
            PreparedDraw prepared;
            // Draws that cover nothing are left out, so the front of the list is the first one
            // that can touch a pixel.
            if (!prepareDraw(draw, target, prepared)) continue;
            yBegin = std::min(yBegin, prepared.yBegin);
            yEnd = std::max(yEnd, prepared.yEnd);
            draws.push_back(std::move(prepared));
        }
    const bool clears = passes.front()->attachment.loadAction == MTLLoadAction::clear;
    // Must finish before any band starts. A pass with no visible draws still has to clear.
    if (clears && (draws.empty() || !draws.front().writesWholeTarget))
        clearTarget(target, passes.front()->attachment.clearColor);
    if (draws.empty()) return;
    // Rows are independent, so each band of rows takes every draw in order: one trip to the
    // pool for a whole run of passes (a brush stroke's stamps) instead of one per pass.
    MTLParallel::forRows(yBegin, yEnd, minRowsPerTask(heaviestRow(draws, yBegin, yEnd)), [&](int y0, int y1) {
        // Draws stay in recorded order within the band, so later ones blend over earlier ones just
        // as if the passes had run one by one. Bands never share a row, so no two threads write
        // the same pixel.
        for (const auto& draw : draws) {
            const int from = std::max(y0, draw.yBegin), to = std::min(y1, draw.yEnd);
            if (from < to) shadeRows(draw.ctx, draw.triangles, from, to);
        }
    });
}

// Takes effect for draws prepared from now on; those already prepared keep their blend mode.
void MTLRasterizer::setGeneralPathsOnly(bool general) { generalOnly = general; }

bool MTLRasterizer::generalPathsOnly() { return generalOnly; }

void MTLRasterizer::executeRenderPass(const MTLRenderCommandEncoder::Pass& pass) { executeRenderPasses({&pass}); }

// Runs the kernel a whole row at a time. Rows may run at once and in no fixed order, so a kernel
// must not depend on the results of another row.
void MTLRasterizer::executeDispatch(const MTLComputeCommandEncoder::Dispatch& dispatch) {
    MTLComputeArguments arguments;
    for (int i = 0; i < MTLMaxBindings; ++i) {
        arguments.textures[i] = dispatch.textures[i].get();
        arguments.buffers[i] = dispatch.buffers[i].pointer();
        arguments.lengths[i] = dispatch.buffers[i].isBound() ? dispatch.buffers[i].length() : 0;
    }
    arguments.threadsPerGrid = dispatch.threadsPerGrid;
    const auto kernel = dispatch.pipeline->kernel();
    const auto width = static_cast<std::uint32_t>(dispatch.threadsPerGrid.width);
    const int height = static_cast<int>(dispatch.threadsPerGrid.height);
    // An empty grid leaves before the kernel or the pool is touched.
    if (width == 0 || height == 0) return;
    MTLParallel::forRows(0, height, minRowsPerTask(static_cast<int>(width)), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) kernel(arguments, static_cast<std::uint32_t>(y), 0, width);
    });
}
