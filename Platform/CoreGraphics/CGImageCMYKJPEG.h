#pragma once
// Internal to the codec: the inks of a four-component (CMYK or YCCK) JPEG as stored, which
// OpenCV would turn into RGB itself, so that they convert through the file's CMYK profile.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace CGImageCMYKJPEG {

struct Inks {
    int width = 0;
    int height = 0;
    // Four bytes a pixel, 0 no ink and 255 full, whichever way the file stores them.
    std::vector<std::uint8_t> cmyk;
};

// Decoded at 1/denominator (1, 2, 4 or 8) of the size; none when the JPEG is not four-component
// or libjpeg finds it damaged.
std::optional<Inks> decode(const std::uint8_t* bytes, std::size_t count, unsigned denominator);

}  // namespace CGImageCMYKJPEG
