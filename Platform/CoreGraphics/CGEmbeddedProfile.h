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
// TIFF (the InterColorProfile tag), with the colour model of the file's pixels (a four-component
// JPEG's are inks). None when there is none, it is cut off or incomplete, or the pixels are none
// of those.
std::optional<Profile> read(CGImageFormats::Format format, const std::uint8_t* bytes, std::size_t count);

// The kept conversion through the file's embedded profile of its pixels at the depth; none when
// there is none, it is sRGB, or it cannot be used.
std::shared_ptr<const CGColorConversion> conversion(CGImageFormats::Format format, const std::uint8_t* bytes,
                                                    std::size_t count, CGColorConversion::Depth depth);

// The picture decoded from the file, converted through its embedded profile; the same picture
// when there is none, it is sRGB, or it cannot be used.
CGImageRef inSRGB(CGImageFormats::Format format, const std::uint8_t* bytes, std::size_t count, CGImageRef decoded);

// A CMYK JPEG decoded at 1/denominator of its size and converted through its CMYK profile; none
// when it has no usable one (OpenCV's own conversion of the inks then serves) or is damaged.
CGImageRef decodeCMYKJPEG(const std::uint8_t* bytes, std::size_t count, unsigned denominator);

// The straight RGBA pixels of a HEIF picture converted in place through its ICC profile or,
// without one, the primaries and transfer curve of its nclx colour box.
void convertHEIF(const heif_image_handle* handle, std::uint8_t* rgba, int width, int height, int bytesPerRow);

}  // namespace CGEmbeddedProfile
