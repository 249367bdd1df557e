// The standard quad's vertex functions and the copy fragment of the basic drawer.

#include "Src/Rendering/Shaders/ShaderSupport.h"

#include <cmath>
#include <cstring>

#include "Platform/Metal/MTLLibrary.h"
#include "Platform/Metal/MTLRasterizer.h"
#include "Src/Rendering/Shaders/BilinearRow.h"

using namespace shader;

namespace {

void vertexFunc(const MTLVertexArguments& args, std::uint32_t vid, MTLVertexOut& out) {
    const simd_float2 p = vertexFloat2(args, 0, vid), t = vertexFloat2(args, 1, vid);
    out.position = {p.x, p.y, 0, 1};
    out.varyings[0] = t.x, out.varyings[1] = t.y;
}

void vertexFuncTransform(const MTLVertexArguments& args, std::uint32_t vid, MTLVertexOut& out) {
    const simd_float2 t = vertexFloat2(args, 1, vid);
    out.position = transformPoint(args, 2, vertexFloat2(args, 0, vid));
    out.varyings[0] = t.x, out.varyings[1] = t.y;
}

// Copies the source with bilinear filtering; the opacity scales all four (premultiplied) channels.
void basicDrawerFragment(const MTLFragmentArguments& args, const MTLFragmentSpan& span, simd_float4* out) {
    const MTLTexture* source = args.textures[0];
    const float alpha = fragmentFloat(args, 0, 1.0f);
    if (source == nullptr) {
        for (int i = 0; i < span.count; ++i) out[i] = {};
        return;
    }
    std::size_t tx, ty;
    // One texel per pixel at texel centres: bilinear filtering reduces to a copy of the row.
    if (span.directTarget && source->pixelFormat() == MTLPixelFormat::bgra8Unorm &&
        oneToOneTexels(span, source->width(), source->height(), tx, ty)) {
        scaleBytes(source->row(ty) + tx * 4, span.directTarget, span.count * 4, alpha);
        span.wroteTarget = true;
        return;
    }
    // At full opacity the samples are the bytes: the loupe's magnified quad, several pixels at a time.
    if (alpha == 1.0f && span.directTarget && !MTLRasterizer::generalPathsOnly() &&
        bilinearRow(source, span, span.directTarget)) {
        span.wroteTarget = true;
        return;
    }
    for (int i = 0; i < span.count; ++i)
        out[i] = source->sampleLinear(varying(span, 0, i), varying(span, 1, i)) * alpha;
}

MTLShaderRegistration vertexFuncRegistration("vertex_func", vertexFunc, 2);
MTLShaderRegistration vertexFuncTransformRegistration("vertex_func_transform", vertexFuncTransform, 2);
MTLShaderRegistration basicRegistration("basicDrawerFragment", basicDrawerFragment);

}  // namespace
