#pragma once
// bilinearRow eight pixels at a time with AVX2 gathers, in a file of its own compiled for AVX2
// (x86-64 only) and called only when the processor has it.

#include <cstddef>
#include <cstdint>

namespace shader {

#if defined(__x86_64__)
// Outside the AVX2 file: asking must not run AVX2 code.
bool bilinearRowWideAvailable();
// Pixels [0, count) (count a multiple of 8) of a span whose texture coordinates start at (u, v)
// and step by (du, dv), sampled from bgra8Unorm texels whose rows lie stride bytes apart (a
// multiple of 4, under 2^31 bytes in all), or, when blocksPerRow is not 0, laid out in blocks
// (copyToTexelBlocks), blocksPerRow to a row of blocks (under 2^31 bytes too), into out.
void bilinearRowWide(const std::uint8_t* texels, std::size_t stride, int blocksPerRow, int width, int height, float u,
                     float v, float du, float dv, int count, std::uint8_t* out);
#else
inline bool bilinearRowWideAvailable() { return false; }
inline void bilinearRowWide(const std::uint8_t*, std::size_t, int, int, int, float, float, float, float, int,
                            std::uint8_t*) {}
#endif

}  // namespace shader
