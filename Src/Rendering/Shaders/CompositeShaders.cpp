// Fragments of the masked, transform and combine drawers and of the blur and double-exposure editors.

#include "Src/Rendering/Shaders/ShaderSupport.h"

#include "Platform/Metal/MTLLibrary.h"

using namespace shader;

namespace {

simd_float4 sampleAt(const MTLTexture* texture, const MTLFragmentSpan& span, int i) {
    return texture ? texture->sampleLinear(varying(span, 0, i), varying(span, 1, i)) : simd_float4{};
}

// The editors keep person masks black on the person: the picture stays where the mask is black.
void maskedMetalDrawerFragment(const MTLFragmentArguments& args, const MTLFragmentSpan& span, simd_float4* out) {
    for (int i = 0; i < span.count; ++i) {
        const float m = sampleAt(args.textures[1], span, i).x;
        out[i] = sampleAt(args.textures[0], span, i) * (1 - m);
    }
}

// The source as the matrix places it; the canvas outside the quad keeps the pass's clear colour.
void transformDrawFragment(const MTLFragmentArguments& args, const MTLFragmentSpan& span, simd_float4* out) {
    for (int i = 0; i < span.count; ++i) out[i] = sampleAt(args.textures[0], span, i);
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
    for (int i = 0; i < span.count; ++i) {
        const float m = sampleAt(args.textures[2], span, i).x;
        out[i] = mix(sampleAt(args.textures[0], span, i), sampleAt(args.textures[1], span, i), m);
    }
}

// Screen blend of the overlay into the person; the overlay alone around the person.
void doubleExpoDrawerFragment(const MTLFragmentArguments& args, const MTLFragmentSpan& span, simd_float4* out) {
    for (int i = 0; i < span.count; ++i) {
        const simd_float4 person = sampleAt(args.textures[0], span, i);
        const simd_float4 overlay = sampleAt(args.textures[1], span, i);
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
