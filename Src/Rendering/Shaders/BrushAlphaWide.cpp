// Built for 256-bit vectors (see CMakeLists.txt); runs only where the processor has them.

#include "Src/Rendering/Shaders/BrushAlphaLanes.h"

#include "Platform/Metal/MTLBlendWide.h"

bool shader::brushAlphasWide(const MTLTexture& brush, const MTLFragmentSpan& span, int start, int count,
                             float* alphas) {
    // Answering before alphas is touched lets the caller fall back to four lanes.
    if (!MTLBlendWide::available()) return false;
    BrushLanes<8>::alphas(brush, span, start, count, alphas);
    return true;
}

// target already points at the bytes of pixel start, while start still picks the brush columns:
// for start 5 the caller has moved target on by 20 bytes.
bool shader::brushStampOverWide(const MTLTexture& brush, const MTLFragmentSpan& span, int start, int count,
                                const simd_float4& color, std::uint8_t* target) {
    if (!MTLBlendWide::available()) return false;
    if (span.bgraTarget)
        BrushLanes<8>::over<true>(brush, span, start, count, color, target);
    else
        BrushLanes<8>::over<false>(brush, span, start, count, color, target);
    return true;
}
