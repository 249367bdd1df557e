#pragma once
// A rectangle of texture pixels that a whole-texture pass redoes alone; the rest of its output
// keeps what it held. Passed to the kernels in a buffer.

#include <cstdint>

struct TextureRegion {
    std::uint32_t x = 0, y = 0, width = 0, height = 0;
};
