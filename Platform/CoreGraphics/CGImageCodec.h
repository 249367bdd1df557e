#pragma once
// Decoding of the pictures a photo library holds (JPEG, PNG, TIFF, WebP and BMP through OpenCV,
// the first frame of a GIF through giflib, HEIF/HEIC and AVIF through libheif, a CMYK JPEG with
// its profile through libjpeg; libexif for the orientation tag) and PNG and JPEG encoding. Damaged or truncated data, and a header that
// promises more pixels than the budget, give an absent result; a JPEG over the budget decodes
// at the largest of 1/2, 1/4 or 1/8 of its size that fits, when one does.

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
// The same, shrunk by 2, 4 or 8 where the format decodes so directly (JPEG) and the shorter side
// keeps at least minimumSide pixels, or from a HEIF file's stored thumbnail that keeps it: a
// picture shown small never decodes its full size.
std::optional<CGDecodedImage> decode(const std::uint8_t* bytes, std::size_t count, int minimumSide);
// Width and height as stored, from the header alone; absent for data that is no picture.
std::optional<CGSize> storedSize(const std::uint8_t* bytes, std::size_t count);
std::optional<std::vector<std::uint8_t>> encodePNG(const CGImage& image);
// quality 0...1; the alpha channel is dropped (composited onto black, as premultiplied bytes are).
std::optional<std::vector<std::uint8_t>> encodeJPEG(const CGImage& image, double quality);

}  // namespace CGImageCodec
