// Fragments of the masked, transform and combine drawers and of the blur and double-exposure editors.

#include "Src/Rendering/Shaders/ShaderSupport.h"

#include "Platform/Metal/MTLLibrary.h"

#include <cmath>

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

private:
    const MTLTexture* texture_;
    const MTLFragmentSpan& span_;
    const std::uint8_t* row_ = nullptr;
};

// The editors keep person masks black on the person: the picture stays where the mask is black.
void maskedMetalDrawerFragment(const MTLFragmentArguments& args, const MTLFragmentSpan& span, simd_float4* out) {
    for (int i = 0; i < span.count; ++i) {
        const float m = sampleAt(args.textures[1], span, i).x;
        out[i] = sampleAt(args.textures[0], span, i) * (1 - m);
    }
}

// The source as the matrix places it; the canvas outside the quad keeps the pass's clear colour.
void transformDrawFragment(const MTLFragmentArguments& args, const MTLFragmentSpan& span, simd_float4* out) {
    const SpanTexels source(args.textures[0], span);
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
    for (int i = 0; i < span.count; ++i) out[i] = mix(photo[i], blurred[i], mask[i].x);
}

// Screen blend of the overlay into the person; the overlay alone around the person.
void doubleExpoDrawerFragment(const MTLFragmentArguments& args, const MTLFragmentSpan& span, simd_float4* out) {
    const SpanTexels people(args.textures[0], span), overlays(args.textures[1], span);
    for (int i = 0; i < span.count; ++i) {
        const simd_float4 person = people[i];
        const simd_float4 overlay = overlays[i];
        const simd_float4 screen{person.x + overlay.x - person.x * overlay.x,
                                 person.y + overlay.y - person.y * overlay.y,
                                 person.z + overlay.z - person.z * overlay.z, 1};
        out[i] = mix(simd_float4{overlay.x, overlay.y, overlay.z, 1}, screen, person.w);
    }
}

MTLShaderRegistration maskedRegistration("maskedMetalDrawerFragment", maskedMetalDrawerFragment);
MTLShaderRegistration transformRegistration("transformDrawFragment", transformDrawFragment);
MTLShaderRegistration combineVertexRegistration("combineDrawerVertex", combineDrawerVertex, 2);
MTLShaderRegistration combineFragmentRegistration("combineDrawerFragment", combineDrawerFragment);
MTLShaderRegistration blurRegistration("backgroundBlurFragment", backgroundBlurFragment);
MTLShaderRegistration doubleExpoRegistration("doubleExpoDrawerFragment", doubleExpoDrawerFragment);

}  // namespace
