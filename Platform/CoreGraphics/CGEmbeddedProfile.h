#pragma once
// Internal to the codec: the colour profile a picture file embeds, and the decoded picture
// brought into sRGB through it, so that it shows the colours a viewer shows.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "Platform/CoreGraphics/CGColorConversion.h"
#include "Platform/CoreGraphics/CGImageFormats.h"

struct heif_image_handle;

namespace CGEmbeddedProfile {

struct Profile {
    std::vector<std::uint8_t> bytes;
    CGColorConversion::Model model;
};

// The ICC profile of a JPEG (its APP2 segments joined in order), PNG (iCCP), WebP (ICCP) or
// TIFF (the InterColorProfile tag), with the colour model of the file's pixels. None when there
// is none, it is cut off or incomplete, or the pixels are neither grey nor RGB: OpenCV turns a
// CMYK JPEG into RGB itself, so its CMYK profile no longer describes the pixels.
std::optional<Profile> read(CGImageFormats::Format format, const std::uint8_t* bytes, std::size_t count);

// The picture decoded from the file, converted through its embedded profile; the same picture
// when there is none, it is sRGB, or it cannot be used.
CGImageRef inSRGB(CGImageFormats::Format format, const std::uint8_t* bytes, std::size_t count, CGImageRef decoded);

// The straight RGBA pixels of a HEIF picture converted in place through its ICC profile or,
// without one, the primaries and transfer curve of its nclx colour box.
void convertHEIF(const heif_image_handle* handle, std::uint8_t* rgba, int width, int height, int bytesPerRow);

}  // namespace CGEmbeddedProfile
