#pragma once
// A span's bilinear samples of a bgra8Unorm texture at varyings 0-1, written as bytes: four pixels
// per vector, with the scalar sampler's order of operations, so the bytes are the same.

#include <cstdint>

#include "Platform/Metal/MTLShaderTypes.h"
#include "Platform/Metal/MTLTexture.h"

namespace shader {

// False, writing nothing, when the texture is absent, empty or not bgra8Unorm.
bool bilinearRow(const MTLTexture* texture, const MTLFragmentSpan& span, std::uint8_t* target);

}  // namespace shader
