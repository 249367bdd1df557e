// Brush stamps into the mask and the merge of lasso textures into it.

#include "Src/Rendering/Shaders/ShaderSupport.h"

#include "Platform/Metal/MTLLibrary.h"

using namespace shader;

namespace {

void maskDrawerVertex(const MTLVertexArguments& args, std::uint32_t vid, MTLVertexOut& out) {
    const simd_float2 t = vertexFloat2(args, 1, vid);
    out.position = transformPoint(args, 2, vertexFloat2(args, 0, vid));
    out.varyings[0] = t.x, out.varyings[1] = t.y;
}

// Bilinear alpha of a 4-byte texture at texel coordinates (tx, ty), clamped to the edge.
inline float alphaAt(const MTLTexture& brush, float tx, float ty) {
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

// The stamp colour with the brush picture's alpha; without a brush picture a hard disc.
void maskDrawerFragment(const MTLFragmentArguments& args, const MTLFragmentSpan& span, simd_float4* out) {
    const simd_float4 color = args.lengths[0] >= sizeof(simd_float4) ? bufferValue<simd_float4>(args.buffers[0])
                                                                     : simd_float4{1, 1, 1, 1};
    const MTLTexture* brush = args.textures[0];
    if (brush != nullptr && brush->bytesPerPixel() == 4) {
        const float w = static_cast<float>(brush->width()), h = static_cast<float>(brush->height());
        for (int i = 0; i < span.count; ++i) {
            const float alpha = alphaAt(*brush, varying(span, 0, i) * w - 0.5f, varying(span, 1, i) * h - 0.5f);
            out[i] = {color.x, color.y, color.z, color.w * alpha};
        }
        return;
    }
    for (int i = 0; i < span.count; ++i) {
        const float u = varying(span, 0, i), v = varying(span, 1, i);
        float alpha;
        if (brush != nullptr) {
            alpha = brush->sampleLinear(u, v).w;
        } else {
            const float dx = u - 0.5f, dy = v - 0.5f;
            alpha = dx * dx + dy * dy <= 0.25f ? 1.0f : 0.0f;
        }
        out[i] = {color.x, color.y, color.z, color.w * alpha};
    }
}

void mergeVertex(const MTLVertexArguments& args, std::uint32_t vid, MTLVertexOut& out) {
    const simd_float2 p = vertexFloat2(args, 0, vid), t = vertexFloat2(args, 1, vid);
    out.position = {p.x, p.y, 0, 1};
    out.varyings[0] = t.x, out.varyings[1] = t.y;
}

// Marks (white) wherever the lasso texture is covered, in proportion to its coverage, and keeps
// every pixel already marked; reads both textures at the pixel itself, so the mask may be the target.
void mergeFragment(const MTLFragmentArguments& args, const MTLFragmentSpan& span, simd_float4* out) {
    const MTLTexture* mask = args.textures[0];
    const MTLTexture* lasso = args.textures[1];
    for (int i = 0; i < span.count; ++i) {
        const long x = span.x + i;
        const simd_float4 current = mask ? mask->read(x, span.y) : simd_float4{0, 0, 0, 1};
        const float coverage = lasso ? lasso->read(x, span.y).w : 0.0f;
        out[i] = mix(current, simd_float4{1, 1, 1, 1}, coverage);
    }
}

MTLShaderRegistration maskVertexRegistration("maskDrawerVertex", maskDrawerVertex, 2);
MTLShaderRegistration maskFragmentRegistration("maskDrawerFragment", maskDrawerFragment);
MTLShaderRegistration mergeVertexRegistration("mergeVertex", mergeVertex, 2);
MTLShaderRegistration mergeFragmentRegistration("mergeFragment", mergeFragment);

}  // namespace
