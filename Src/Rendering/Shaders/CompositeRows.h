#pragma once
// Byte rows of the editors' composites, for spans whose textures line up 1:1 with the target.
// Each gives the bytes the float fragment would: where a channel is a sum of byte products
// over 255, it never falls halfway between two levels, so integer rounding matches the float one.

#include <cstdint>

namespace shader {

// Tests turn the AVX2 rows off to hold them to the narrower ones.
void allowWideCompositeRows(bool allowed);

// (photo * (255 - m) + blurred * m) / 255 per channel, m the mask's red byte.
void mixByMaskRow(const std::uint8_t* photo, const std::uint8_t* blurred, const std::uint8_t* mask, std::uint8_t* out,
                  int count);

// The screen blend of the overlay into the person where the person is opaque, the opaque overlay
// where it is transparent; a pixel in between (a soft edge, rare) is left to `between`.
using PixelBlend = void (*)(const std::uint8_t* person, const std::uint8_t* overlay, std::uint8_t* out);
void screenByPersonRow(const std::uint8_t* person, const std::uint8_t* overlay, std::uint8_t* out, int count,
                       PixelBlend between);

// A double-exposure frame's row: the placed overlay faded by the opacity (rounded as the basic
// drawer's copy does), screened into the person as screenByPersonRow does, written to canvas (which
// may be where placed is) and copied to screen when there is one.
void fadeAndScreenRow(const std::uint8_t* person, const std::uint8_t* placed, std::uint8_t* canvas,
                      std::uint8_t* screen, int count, float opacity, PixelBlend between);

}  // namespace shader
