#pragma once
// Dabs read a picture at the place they paint, or at an offset from it, one texel further per
// pixel: along such a span every pixel falls at the same place between its texels, so the span
// reads texel rows straight with one set of filter weights instead of filtering pixel by pixel.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Platform/Metal/MTLShaderTypes.h"
#include "Platform/Metal/MTLTexture.h"

namespace shader {

// How far the filter weights may drift along a span and still be taken as one: below a quarter of
// a byte level on any texel.
constexpr float kTexelWeightTolerance = 1.0f / 1024.0f;

struct TexelRun {
    const std::uint8_t* top = nullptr;     // the texel left of and above the first pixel's sample
    const std::uint8_t* bottom = nullptr;  // the one below it (top itself when fy is 0)
    long stride = 0;                       // bytes from one pixel's texel to the next one's
    long right = 0;                        // bytes to the texel on the right
    float fx = 0, fy = 0;                  // weights of the right and the lower texels
};

namespace detail {

// Splits texel coordinate t into a texel and the weight of the next one, snapping weights within
// the tolerance of a texel centre to it.
inline void splitTexel(float t, long& texel, float& fraction) {
    const float whole = std::floor(t);
    texel = static_cast<long>(whole);
    fraction = t - whole;
    if (fraction < kTexelWeightTolerance) fraction = 0;
    if (fraction > 1 - kTexelWeightTolerance) fraction = 0, ++texel;
}

}  // namespace detail

// The run of texels under the span's pixels when varyings k, k + 1 are texture coordinates that
// step one texel per pixel (either way) along a texel row, with every filter tap inside the
// texture; false when the span must be filtered pixel by pixel.
inline bool texelRun(const MTLTexture& texture, const MTLFragmentSpan& span, int k, TexelRun& run) {
    if (span.count <= 0 || span.steps[k + 1] != 0 || texture.width() == 0 || texture.height() == 0) return false;
    const float w = static_cast<float>(texture.width()), h = static_cast<float>(texture.height());
    const float end = span.varyings[k] + span.steps[k] * static_cast<float>(span.count - 1);
    long x0, x1, y;
    float fx, fx1, fy;
    detail::splitTexel(span.varyings[k] * w - 0.5f, x0, fx);
    detail::splitTexel(end * w - 0.5f, x1, fx1);
    detail::splitTexel(span.varyings[k + 1] * h - 0.5f, y, fy);
    if (!(std::fabs(fx - fx1) <= kTexelWeightTolerance)) return false;
    const long length = x1 - x0, direction = length < 0 ? -1 : 1;
    if (length * direction != span.count - 1) return false;
    const long lastX = static_cast<long>(texture.width()) - 1, lastY = static_cast<long>(texture.height()) - 1;
    const long right = fx > 0 ? 1 : 0, below = fy > 0 ? 1 : 0;
    if (std::min(x0, x1) < 0 || std::max(x0, x1) + right > lastX || y < 0 || y + below > lastY) return false;
    const long bpp = static_cast<long>(texture.bytesPerPixel());
    run.top = texture.row(static_cast<std::size_t>(y)) + x0 * bpp;
    run.bottom = texture.row(static_cast<std::size_t>(y + below)) + x0 * bpp;
    run.stride = direction * bpp;
    run.right = right * bpp;
    run.fx = fx;
    run.fy = fy;
    return true;
}

}  // namespace shader
