/*
 * Blends rows of source pixels into premultiplied R, G, B, A bytes, weighted by coverage. Source
 * over runs in packed integers, with vector and copying shortcuts for byte sources under even
 * coverage; the other modes go through floats, one pixel at a time. The integer paths share one
 * rounding rule and keep colour no larger than alpha, so their sums fit in a byte without carrying
 * into the next channel. A source stride of 0 repeats one colour along the row; otherwise pixels
 * follow each other four channels apart.
 */
#include "Platform/CoreGraphics/CGCompositor.h"

#include <algorithm>
#include <cstring>

#include "Platform/CoreGraphics/CGContext.h"
#include "Platform/CoreGraphics/CGPaint.h"

namespace {

constexpr float kInv255 = 1.0f / 255.0f;

// Premultiplied, with components in 0...1.
struct Pixel {
    float r, g, b, a;
};

// Porter-Duff: result = src * Fa + dst * Fb.
template <typename Factors>
Pixel porterDuff(const Pixel& s, const Pixel& d, Factors factors) {
    // The factors depend on the two alphas alone and apply to colour and alpha alike, which works
    // because the colours are premultiplied.
    float fa, fb;
    factors(s.a, d.a, fa, fb);
    return {s.r * fa + d.r * fb, s.g * fa + d.g * fb, s.b * fa + d.b * fb, s.a * fa + d.a * fb};
}

// Separable blends in premultiplied form: src(1-da) + dst(1-sa) + B(src, dst).
template <typename Blend>
Pixel separable(const Pixel& s, const Pixel& d, Blend blend) {
    // The first two terms are the parts where just one layer is present, and blend covers the
    // overlap. Multiplying 0.5 by 0.5 gives 0.25 when both are opaque, while over an empty
    // destination the source comes through unchanged.
    auto channel = [&](float sc, float dc) { return sc * (1 - d.a) + dc * (1 - s.a) + blend(sc, dc, s.a, d.a); };
    return {channel(s.r, d.r), channel(s.g, d.g), channel(s.b, d.b), s.a + d.a - s.a * d.a};
}

Pixel blendPixel(const Pixel& s, const Pixel& d, CGBlendMode mode) {
    switch (mode) {
    case CGBlendMode::clear: return {0, 0, 0, 0};
    case CGBlendMode::copy: return s;
    case CGBlendMode::sourceIn: return porterDuff(s, d, [](float, float da, float& fa, float& fb) { fa = da; fb = 0; });
    case CGBlendMode::sourceOut: return porterDuff(s, d, [](float, float da, float& fa, float& fb) { fa = 1 - da; fb = 0; });
    case CGBlendMode::sourceAtop: return porterDuff(s, d, [](float sa, float da, float& fa, float& fb) { fa = da; fb = 1 - sa; });
    case CGBlendMode::destinationOver: return porterDuff(s, d, [](float, float da, float& fa, float& fb) { fa = 1 - da; fb = 1; });
    case CGBlendMode::destinationIn: return porterDuff(s, d, [](float sa, float, float& fa, float& fb) { fa = 0; fb = sa; });
    case CGBlendMode::destinationOut: return porterDuff(s, d, [](float sa, float, float& fa, float& fb) { fa = 0; fb = 1 - sa; });
    case CGBlendMode::destinationAtop: return porterDuff(s, d, [](float sa, float da, float& fa, float& fb) { fa = 1 - da; fb = sa; });
    case CGBlendMode::xor_: return porterDuff(s, d, [](float sa, float da, float& fa, float& fb) { fa = 1 - da; fb = 1 - sa; });
    case CGBlendMode::plusLighter:
        return {std::min(1.0f, s.r + d.r), std::min(1.0f, s.g + d.g), std::min(1.0f, s.b + d.b), std::min(1.0f, s.a + d.a)};
    // Adds the two darknesses: 0.8 and 0.7, both opaque, give 1.5 - 1 = 0.5, and sums below the
    // combined alpha stop at 0.
    case CGBlendMode::plusDarker: {
        const float a = std::min(1.0f, s.a + d.a);
        auto ch = [a](float sc, float dc) { return std::max(0.0f, sc + dc - a); };
        return {ch(s.r, d.r), ch(s.g, d.g), ch(s.b, d.b), a};
    }
    case CGBlendMode::multiply: return separable(s, d, [](float sc, float dc, float, float) { return sc * dc; });
    case CGBlendMode::screen: return separable(s, d, [](float sc, float dc, float sa, float da) { return sc * da + dc * sa - sc * dc; });
    case CGBlendMode::darken: return separable(s, d, [](float sc, float dc, float sa, float da) { return std::min(sc * da, dc * sa); });
    case CGBlendMode::lighten: return separable(s, d, [](float sc, float dc, float sa, float da) { return std::max(sc * da, dc * sa); });
    case CGBlendMode::difference:
        // Equals the absolute difference of sc * da and dc * sa, written without a branch.
        return separable(s, d, [](float sc, float dc, float sa, float da) { return sc * da + dc * sa - 2 * std::min(sc * da, dc * sa); });
    case CGBlendMode::exclusion:
        return separable(s, d, [](float sc, float dc, float sa, float da) { return sc * da + dc * sa - 2 * sc * dc; });
    // Source over, for normal and for any mode without a case above.
    default: {
        const float k = 1 - s.a;
        return {s.r + d.r * k, s.g + d.g * k, s.b + d.b * k, s.a + d.a * k};
    }
    }
}

inline std::uint8_t toByte(float v) {
    return static_cast<std::uint8_t>(std::min(255.0f, std::max(0.0f, v * 255.0f + 0.5f)));
}

inline unsigned toUnit8(float v) { return CGUnitToByte(v); }

// Two channels per 32-bit lane: every byte of p times k / 255, rounded.
inline std::uint32_t scale(std::uint32_t p, std::uint32_t k) {
    // Each lane has 16 bits for a product of at most 255 * 255 = 65025. With the rounding terms it
    // reaches 65407, so nothing spills into the neighbour, provided k is at most 255. Example: 200
    // times 128 is 25600, plus 128 is 25728, plus its own high byte 100 is 25828, and the high
    // byte of that is 100.
    std::uint32_t rb = (p & 0x00FF00FFu) * k + 0x00800080u;
    std::uint32_t ga = ((p >> 8) & 0x00FF00FFu) * k + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    // Green and alpha were shifted down by 8 before multiplying, so their results already sit in
    // the right bytes.
    ga = (ga + ((ga >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
    return rb | ga;
}

// scale() for two pixels in one 64-bit word.
inline std::uint64_t scale2(std::uint64_t p, std::uint64_t k) {
    constexpr std::uint64_t kMask = 0x00FF00FF00FF00FFull, kHalf = 0x0080008000800080ull;
    std::uint64_t rb = (p & kMask) * k + kHalf;
    std::uint64_t ga = ((p >> 8) & kMask) * k + kHalf;
    rb = ((rb + ((rb >> 8) & kMask)) >> 8) & kMask;
    ga = (ga + ((ga >> 8) & kMask)) & ~kMask;
    return rb | ga;
}

// Packs premultiplied bytes; colour never exceeds alpha, so the sums below cannot carry.
inline std::uint32_t pack(unsigned r, unsigned g, unsigned b, unsigned a) {
    return std::min(r, a) | std::min(g, a) << 8 | std::min(b, a) << 16 | a << 24;
}

// Red lands in the low byte and alpha in the top one whatever the byte order of the machine, which
// is what the shifts by 24 rely on.
inline std::uint32_t load(const std::uint8_t* p) {
    return p[0] | static_cast<std::uint32_t>(p[1]) << 8 | static_cast<std::uint32_t>(p[2]) << 16 |
           static_cast<std::uint32_t>(p[3]) << 24;
}

inline void store(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

// Source over destination under coverage c (0...255).
inline void over(std::uint8_t* dst, std::uint32_t s, unsigned c) {
    // Scaling by coverage keeps colour within alpha, so the sum fits: a source with alpha 128
    // leaves k = 127, and a destination byte of 255 shrinks to 127, giving at most 255.
    if (c != 255) s = scale(s, c);
    const unsigned k = 255 - (s >> 24);
    store(dst, s + (k ? scale(load(dst), k) : 0));
}

// A byte source pixel as pack() would make it from its floats: colour no more than alpha.
inline std::uint32_t loadSource(const std::uint8_t* p) {
    const std::uint32_t s = load(p);
    const unsigned a = s >> 24;
    // A transparent pixel is returned with its colour unclamped, so callers have to test alpha and
    // skip it; otherwise its colour would be added to the destination.
    if (a == 255 || a == 0) return s;
    return pack(s & 0xFF, (s >> 8) & 0xFF, (s >> 16) & 0xFF, a);
}

inline std::uint32_t loadSource(const float* p) { return pack(toUnit8(p[0]), toUnit8(p[1]), toUnit8(p[2]), toUnit8(p[3])); }

// The common case, in packed integers and kept free of the mode switch; float or byte sources.
template <typename Channel>
void sourceOverRow(std::uint8_t* dst, const Channel* src, int srcStride, const float* coverage, int count) {
    if (srcStride == 0) {
        // One colour for the whole row, so it is packed and tested once.
        const std::uint32_t s = loadSource(src);
        if ((s >> 24) == 0) return;
        for (int i = 0; i < count; ++i, dst += 4) {
            const unsigned c = toUnit8(coverage[i]);
            if (c != 0) over(dst, s, c);
        }
        return;
    }
    for (int i = 0; i < count; ++i, dst += 4, src += 4) {
        // Coverage is reduced to 8 bits first, so a pixel whose coverage rounds to 0 is left
        // untouched.
        const unsigned c = toUnit8(coverage[i]);
        if (c == 0) continue;
        const std::uint32_t s = loadSource(src);
        if ((s >> 24) != 0) over(dst, s, c);
    }
}

// Two pixels in 16-bit lanes, for source over with byte sources.
typedef std::uint16_t Lanes16 __attribute__((vector_size(16)));
// Eight bytes are two pixels; widened, they fill the eight 16-bit lanes exactly.
typedef std::uint8_t Bytes8 __attribute__((vector_size(8)));

// Spreads each pixel's alpha, lanes 3 and 7, over its four channels.
inline Lanes16 alphaLanes(Lanes16 v) { return Lanes16{v[3], v[3], v[3], v[3], v[7], v[7], v[7], v[7]}; }

// scale()'s rounding, lane by lane.
inline Lanes16 div255(Lanes16 t) {
    // Inputs go up to 255 * 255, and even then the sum stays at 65407, inside the 16-bit lane.
    t += 128;
    return (t + (t >> 8)) >> 8;
}

// over(dst, loadSource(src), coverage) for every pixel, with the same bytes: colour clamped to
// alpha as loadSource does (which also leaves the destination alone under a transparent pixel).
void overBytes(std::uint8_t* __restrict dst, const std::uint8_t* __restrict src, unsigned coverage, int count) {
    const Lanes16 c = Lanes16{} + static_cast<std::uint16_t>(coverage);
    int i = 0;
    for (; i + 2 <= count; i += 2, dst += 8, src += 8) {
        Bytes8 s8, d8;
        std::memcpy(&s8, src, 8);
        std::memcpy(&d8, dst, 8);
        Lanes16 s = __builtin_convertvector(s8, Lanes16);
        const Lanes16 d = __builtin_convertvector(d8, Lanes16), a = alphaLanes(s);
        // Clamps colour to alpha lane by lane. A transparent pixel becomes all zeros, and the
        // destination times 255 / 255 then comes back exactly.
        s = s < a ? s : a;
        if (coverage != 255) s = div255(s * c);
        const Bytes8 out = __builtin_convertvector(s + div255(d * (255 - alphaLanes(s))), Bytes8);
        std::memcpy(dst, &out, 8);
    }
    // An odd last pixel takes the scalar path. Its alpha is tested here because loadSource does
    // not clamp transparent pixels.
    if (i < count && src[3] != 0) over(dst, loadSource(src), coverage);
}

// The first pixel from i on that is not opaque; four at a time while it can.
inline int opaqueRun(const std::uint8_t* src, int i, int count) {
    // The AND of four alphas is 255 only if each of them is. When a group fails, the loop below
    // finds the exact pixel inside it.
    for (const std::uint8_t* a = src + i * 4 + 3; i + 4 <= count; i += 4, a += 16)
        if ((a[0] & a[4] & a[8] & a[12]) != 255) break;
    while (i < count && src[i * 4 + 3] == 255) ++i;
    return i;
}

}  // namespace

void CGCompositor::sourceOverBytes(std::uint8_t* dst, const std::uint8_t* src, int srcStride, const float* coverage,
                                   int count) {
    sourceOverRow(dst, src, srcStride, coverage, count);
}

void CGCompositor::sourceOverSpan(std::uint8_t* dst, const std::uint8_t* src, int srcStride, unsigned coverage,
                                  int count) {
    // From here on coverage is one value for the whole span, which is what allows the bulk copies.
    if (coverage == 0 || count <= 0) return;
    if (srcStride == 0) {
        std::uint32_t s = loadSource(src);
        if ((s >> 24) == 0) return;
        if (coverage != 255) s = scale(s, coverage);
        // The destination's share is the same for all pixels of a solid colour. At 0 nothing of it
        // survives, so the span is a plain fill.
        const unsigned k = 255 - (s >> 24);
        if (k == 0) {
            // One pixel, then copies doubling in length.
            std::memcpy(dst, &s, 4);
            // A count of 7 copies 1, 2 and then 3 pixels. The length never exceeds what is already
            // filled, so the two ranges do not overlap.
            for (int done = 1; done < count;) {
                const int n = std::min(done, count - done);
                std::memcpy(dst + done * 4, dst, static_cast<std::size_t>(n) * 4);
                done += n;
            }
            return;
        }
        // Two pixels at a time: the same per-channel arithmetic in four lanes of 16 bits.
        std::uint8_t pair[8];
        // Written through store so that the pair has the same byte layout as two destination
        // pixels loaded as one word.
        store(pair, s);
        store(pair + 4, s);
        std::uint64_t s2;
        std::memcpy(&s2, pair, 8);
        int i = 0;
        for (; i + 2 <= count; i += 2, dst += 8) {
            std::uint64_t d;
            std::memcpy(&d, dst, 8);
            d = s2 + scale2(d, k);
            std::memcpy(dst, &d, 8);
        }
        if (i < count) store(dst, s + scale(load(dst), k));
        return;
    }
    // Under partial coverage even an opaque source pixel lets the destination through, so no run
    // can be copied.
    if (coverage != 255) return overBytes(dst, src, coverage, count);
    // Runs of opaque pixels are copied whole, the others blended up to the next opaque one.
    for (int i = 0; i < count;) {
        // Each turn advances: if no opaque run starts at i, that pixel is not opaque and the loop
        // below takes in at least that one.
        int end = opaqueRun(src, i, count);
        if (end > i) {
            std::memcpy(dst + i * 4, src + i * 4, static_cast<std::size_t>(end - i) * 4);
            i = end;
            continue;
        }
        while (end < count && src[end * 4 + 3] != 255) ++end;
        overBytes(dst + i * 4, src + i * 4, 255, end - i);
        i = end;
    }
}

void CGCompositor::compositeRow(std::uint8_t* dst, const float* src, int srcStride, const float* coverage, int count,
                                CGBlendMode mode) {
    // Normal mode uses 8-bit coverage and integer rounding; the modes below keep coverage as a
    // float until the final byte.
    if (mode == CGBlendMode::normal) return sourceOverRow(dst, src, srcStride, coverage, count);
    for (int i = 0; i < count; ++i, dst += 4, src += srcStride) {
        const float c = coverage[i];
        // Coverage is the sole reason to skip. A transparent source still counts here, since modes
        // such as clear, copy and sourceIn change the destination under it.
        if (c <= 0) continue;
        const Pixel s{src[0], src[1], src[2], src[3]};
        const Pixel d{dst[0] * kInv255, dst[1] * kInv255, dst[2] * kInv255, dst[3] * kInv255};
        const Pixel r = blendPixel(s, d, mode);
        // Coverage fades between the destination and the blended result.
        dst[0] = toByte(d.r + (r.r - d.r) * c);
        // Clear at coverage 0.5 takes a byte of 200 halfway to 0, which toByte stores as 100.
        dst[1] = toByte(d.g + (r.g - d.g) * c);
        dst[2] = toByte(d.b + (r.b - d.b) * c);
        dst[3] = toByte(d.a + (r.a - d.a) * c);
    }
}
