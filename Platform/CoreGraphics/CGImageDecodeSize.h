#pragma once
// The size a decode will make, told from the headers without decoding: what the picker weighs
// before it lets a decode start. It follows CGImageCodec::decode: a JPEG reduced by 2, 4 or 8 while
// the shorter side keeps minimumSide, a HEIF's stored thumbnail that keeps it, any other picture
// at its stored size.

#include "Platform/CoreGraphics/CGGeometry.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace CGImageDecodeSize {

// From the first `count` bytes of a file of fileSize bytes; none when they do not hold a header
// that can be read.
std::optional<CGSize> predicted(const std::uint8_t* start, std::size_t count, std::uint64_t fileSize, int minimumSide);

}  // namespace CGImageDecodeSize
