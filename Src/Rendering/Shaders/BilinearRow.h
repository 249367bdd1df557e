#pragma once
// A span's bilinear samples of a bgra8Unorm texture at varyings 0-1, written as bytes: four pixels
// per vector, with the scalar sampler's order of operations, so the bytes are the same.

#include <cstdint>

#include "Platform/Metal/MTLShaderTypes.h"
#include "Platform/Metal/MTLTexture.h"

namespace shader {

// A copy of a texture's texels in blocks of 32 x 32 (a page each), each block's rows one after
// another, the blocks row by row: a turned row of pixels then reads its texels from a few pages
// instead of a page per texel row, as a GPU's tiled textures do.
constexpr int kTexelBlock = 32;
std::size_t texelBlocksLength(std::size_t width, std::size_t height);
// Fills blocks (texelBlocksLength bytes) from a bgra8Unorm texture, rows in parallel.
void copyToTexelBlocks(const MTLTexture& texture, std::uint8_t* blocks);

// False, writing nothing, when the texture is absent, empty or not bgra8Unorm. With blocks (its
// copyToTexelBlocks copy) the texels are read from there, with the same bytes as a result.
bool bilinearRow(const MTLTexture* texture, const MTLFragmentSpan& span, std::uint8_t* target,
                 const std::uint8_t* blocks = nullptr);

}  // namespace shader
