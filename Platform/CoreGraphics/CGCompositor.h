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

// Source over from premultiplied RGBA bytes (srcStride 0 repeats one pixel, 4 walks a row), the
// coverage per pixel as compositeRow takes it. The same bytes as compositeRow given the same colours.
void sourceOverBytes(std::uint8_t* dst, const std::uint8_t* src, int srcStride, const float* coverage, int count);
// The same under one coverage byte for the whole span: a row copy or a fill where it is opaque.
void sourceOverSpan(std::uint8_t* dst, const std::uint8_t* src, int srcStride, unsigned coverage, int count);

}  // namespace CGCompositor
