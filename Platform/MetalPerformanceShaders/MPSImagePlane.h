#pragma once
// Rows of 4-byte pixels, the texture's or a scratch picture's, for the blur's passes.

#include <cstddef>
#include <cstdint>

struct MPSImagePlane {
    std::uint8_t* bytes;
    std::size_t stride;
    int width, height;

    std::uint8_t* row(int y) const { return bytes + static_cast<std::size_t>(y) * stride; }
};
