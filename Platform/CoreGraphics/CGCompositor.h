#pragma once
// Blends a row of premultiplied source colour into native (R, G, B, A premultiplied)
// destination bytes under per-pixel coverage, with the platform's blend modes.

#include <cstdint>

enum class CGBlendMode : int;

namespace CGCompositor {

// src: premultiplied RGBA floats in 0...1; srcStride 0 repeats one colour, 4 walks a row.
// Modes without their own formula (hue, colour dodge, ...) blend as normal.
void compositeRow(std::uint8_t* dst, const float* src, int srcStride, const float* coverage, int count,
                  CGBlendMode mode);

}  // namespace CGCompositor
