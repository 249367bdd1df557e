#pragma once
// PNG and JPEG decoding and encoding of CGImages (OpenCV's codecs, libexif for the
// orientation tag). Damaged or truncated data gives an absent result.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "Platform/CoreGraphics/CGImage.h"

struct CGDecodedImage {
    CGImageRef image;
    // The EXIF orientation tag (1...8); 1 when there is none.
    int exifOrientation = 1;
};

namespace CGImageCodec {

std::optional<CGDecodedImage> decode(const std::uint8_t* bytes, std::size_t count);
std::optional<std::vector<std::uint8_t>> encodePNG(const CGImage& image);
// quality 0...1; the alpha channel is dropped (composited onto black, as premultiplied bytes are).
std::optional<std::vector<std::uint8_t>> encodeJPEG(const CGImage& image, double quality);

}  // namespace CGImageCodec
