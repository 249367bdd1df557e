// Fragments of the masked, transform and combine drawers and of the blur and double-exposure editors.

#include "Src/Rendering/Shaders/ShaderSupport.h"

#include "Platform/Metal/MTLLibrary.h"
#include "Platform/Metal/MTLRasterizer.h"
#include "Src/Rendering/Shaders/BilinearRow.h"
#include "Src/Rendering/Shaders/CompositeRows.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace shader;

namespace {

simd_float4 sampleAt(const MTLTexture* texture, const MTLFragmentSpan& span, int i) {
    return texture ? texture->sampleLinear(varying(span, 0, i), varying(span, 1, i)) : simd_float4{};
}

// A texture read along one span: where its texels line up 1:1 with the target's pixels (the
// full-canvas quad over a texture of the canvas's size) the texel is read directly, as linear
// sampling at a texel centre would give; otherwise it is sampled.
class SpanTexels {
public:
    SpanTexels(const MTLTexture* texture, const MTLFragmentSpan& span) : texture_(texture), span_(span) {
        if (!texture || span.count == 0) return;
        const float w = static_cast<float>(texture->width()), h = static_cast<float>(texture->height());
        const float tx = span.varyings[0] * w - 0.5f, ty = span.varyings[1] * h - 0.5f;
        const float x0 = std::round(tx), y0 = std::round(ty);
        const bool lined = std::fabs(span.steps[0] * w - 1) < 1e-4f && std::fabs(span.steps[1]) < 1e-7f &&
                           std::fabs(tx - x0) < 1e-3f && std::fabs(ty - y0) < 1e-3f && x0 >= 0 && y0 >= 0 &&
                           x0 + span.count <= w && y0 < h;
        if (lined) row_ = texture->row(static_cast<std::size_t>(y0)) + static_cast<std::size_t>(x0) * texture->bytesPerPixel();
    }
    simd_float4 operator[](int i) const {
        if (row_) return texture_->readAt(row_ + static_cast<std::size_t>(i) * texture_->bytesPerPixel());
        return sampleAt(texture_, span_, i);
    }
    // The lined-up texels as bgra8Unorm bytes for the byte paths; null where those do not apply.
    const std::uint8_t* bytes() const {
        return row_ && texture_->pixelFormat() == MTLPixelFormat::bgra8Unorm ? row_ : nullptr;
    }

private:
    const MTLTexture* texture_;
    const MTLFragmentSpan& span_;
    const std::uint8_t* row_ = nullptr;
};

// The target's bytes when a fragment may write them itself.
std::uint8_t* directBytes(const MTLFragmentSpan& span) {
    return MTLRasterizer::generalPathsOnly() ? nullptr : span.directTarget;
}

// The editors keep person masks black on the person: the picture stays where the mask is black.
void maskedMetalDrawerFragment(const MTLFragmentArguments& args, const MTLFragmentSpan& span, simd_float4* out) {
    for (int i = 0; i < span.count; ++i) {
        const float m = sampleAt(args.textures[1], span, i).x;
        out[i] = sampleAt(args.textures[0], span, i) * (1 - m);
    }
}

// The source as the matrix places it; the canvas outside the quad keeps the pass's clear colour.
// Buffer 0, when bound, holds the source's texels in blocks (copyToTexelBlocks) to read them from.
void transformDrawFragment(const MTLFragmentArguments& args, const MTLFragmentSpan& span, simd_float4* out) {
    const SpanTexels source(args.textures[0], span);
    if (std::uint8_t* target = directBytes(span)) {
        if (const std::uint8_t* texels = source.bytes()) {
            std::memcpy(target, texels, static_cast<std::size_t>(span.count) * 4);
            span.wroteTarget = true;
            return;
        }
        const MTLTexture* texture = args.textures[0];
        const bool blocked =
            texture && args.lengths[0] > 0 && args.lengths[0] == texelBlocksLength(texture->width(), texture->height());
        if (bilinearRow(texture, span, target, blocked ? static_cast<const std::uint8_t*>(args.buffers[0]) : nullptr)) {
            span.wroteTarget = true;
            return;
        }
    }
    for (int i = 0; i < span.count; ++i) out[i] = source[i];
}

void combineDrawerVertex(const MTLVertexArguments& args, std::uint32_t vid, MTLVertexOut& out) {
    const simd_float2 p = vertexFloat2(args, 0, vid), t = vertexFloat2(args, 1, vid);
    out.position = {p.x, p.y, 0, 1};
    out.varyings[0] = t.x, out.varyings[1] = t.y;
}

// Unpremultiplied output, because the pipeline blends source-over with the source alpha.
void combineDrawerFragment(const MTLFragmentArguments& args, const MTLFragmentSpan& span, simd_float4* out) {
    for (int i = 0; i < span.count; ++i) {
        simd_float4 c = sampleAt(args.textures[0], span, i);
        if (c.w > 0) c = {c.x / c.w, c.y / c.w, c.z / c.w, c.w};
        out[i] = c;
    }
}

// The sharp photo where the inverted person mask is black, the blurred one where it is white.
void backgroundBlurFragment(const MTLFragmentArguments& args, const MTLFragmentSpan& span, simd_float4* out) {
    const SpanTexels photo(args.textures[0], span), blurred(args.textures[1], span), mask(args.textures[2], span);
    std::uint8_t* target = directBytes(span);
    if (target && photo.bytes() && blurred.bytes() && mask.bytes()) {
        mixByMaskRow(photo.bytes(), blurred.bytes(), mask.bytes(), target, span.count);
        span.wroteTarget = true;
        return;
    }
    for (int i = 0; i < span.count; ++i) out[i] = mix(photo[i], blurred[i], mask[i].x);
}

// Screen blend of the overlay into the person; the overlay alone around the person.
simd_float4 doubleExpo(const simd_float4& person, const simd_float4& overlay) {
    const simd_float4 screen{person.x + overlay.x - person.x * overlay.x, person.y + overlay.y - person.y * overlay.y,
                             person.z + overlay.z - person.z * overlay.z, 1};
    return mix(simd_float4{overlay.x, overlay.y, overlay.z, 1}, screen, person.w);
}

simd_float4 readBgra(const std::uint8_t* p) {
    constexpr float k = 1.0f / 255.0f;
    return {p[2] * k, p[1] * k, p[0] * k, p[3] * k};
}

// A pixel of a soft person edge, through the float blend.
void doubleExpoPixel(const std::uint8_t* person, const std::uint8_t* overlay, std::uint8_t* out) {
    const simd_float4 c = doubleExpo(readBgra(person), readBgra(overlay));
    out[0] = MTLTexture::unorm8(c.z), out[1] = MTLTexture::unorm8(c.y);
    out[2] = MTLTexture::unorm8(c.x), out[3] = MTLTexture::unorm8(c.w);
}

void doubleExpoDrawerFragment(const MTLFragmentArguments& args, const MTLFragmentSpan& span, simd_float4* out) {
    const SpanTexels people(args.textures[0], span), overlays(args.textures[1], span);
    std::uint8_t* target = directBytes(span);
    if (target && people.bytes() && overlays.bytes()) {
        screenByPersonRow(people.bytes(), overlays.bytes(), target, span.count, doubleExpoPixel);
        span.wroteTarget = true;
        return;
    }
    for (int i = 0; i < span.count; ++i) out[i] = doubleExpo(people[i], overlays[i]);
}

// Opaque black, the placement pass's clear colour, laid band by band ahead of the placement when a
// double-exposure frame is drawn in one pass and the overlay leaves part of the canvas uncovered.
void doubleExpoClearFragment(const MTLFragmentArguments&, const MTLFragmentSpan& span, simd_float4* out) {
    if (!span.directTarget) {
        for (int i = 0; i < span.count; ++i) out[i] = {0, 0, 0, 1};
        return;
    }
    constexpr std::uint8_t kBlack[4] = {0, 0, 0, 255};
    std::uint32_t black;
    std::memcpy(&black, kBlack, 4);
    std::fill_n(reinterpret_cast<std::uint32_t*>(span.directTarget), span.count, black);
    span.wroteTarget = true;
}

// The opacity, blend and present passes of a double-exposure frame at once, over the placed overlay
// that the placement pass has just left in the target (read back as programmable blending does),
// or, for an overlay placed texel for pixel, over the overlay itself (texture 2): where the three
// passes would read their textures one texel per pixel, the bytes they would write, copied to the
// screen (texture 1) as well when there is one. A span read otherwise is left alone and counted in
// buffer 1, for the frame to be drawn pass by pass.
void doubleExpoFrameFragment(const MTLFragmentArguments& args, const MTLFragmentSpan& span, simd_float4*) {
    span.wroteTarget = true;
    const MTLTexture* cutout = args.textures[0];
    MTLTexture* screen = const_cast<MTLTexture*>(args.textures[1]);
    const MTLTexture* overlay = args.textures[2];
    std::size_t x, y;
    if (!span.directTarget || !cutout || !oneToOneTexels(span, cutout->width(), cutout->height(), x, y) ||
        x != std::size_t(span.x) || y != std::size_t(span.y)) {
        if (args.lengths[1] >= sizeof(int))
            __atomic_add_fetch(static_cast<int*>(const_cast<void*>(args.buffers[1])), 1, __ATOMIC_RELAXED);
        return;
    }
    const std::uint8_t* placed = overlay ? overlay->row(y) + x * 4 : span.directTarget;
    fadeAndScreenRow(cutout->row(y) + x * 4, placed, span.directTarget, screen ? screen->row(y) + x * 4 : nullptr,
                     span.count, fragmentFloat(args, 0, 1.0f), doubleExpoPixel);
}

MTLShaderRegistration maskedRegistration("maskedMetalDrawerFragment", maskedMetalDrawerFragment);
MTLShaderRegistration transformRegistration("transformDrawFragment", transformDrawFragment);
MTLShaderRegistration combineVertexRegistration("combineDrawerVertex", combineDrawerVertex, 2);
MTLShaderRegistration combineFragmentRegistration("combineDrawerFragment", combineDrawerFragment);
MTLShaderRegistration blurRegistration("backgroundBlurFragment", backgroundBlurFragment);
MTLShaderRegistration doubleExpoRegistration("doubleExpoDrawerFragment", doubleExpoDrawerFragment);
MTLShaderRegistration doubleExpoClearRegistration("doubleExpoClearFragment", doubleExpoClearFragment);
MTLShaderRegistration doubleExpoFrameRegistration("doubleExpoFrameFragment", doubleExpoFrameFragment);

}  // namespace
