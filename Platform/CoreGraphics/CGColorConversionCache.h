#pragma once
// The conversions of the profiles pictures embed, kept by the SHA-256 digest of the profile's
// bytes with the pixels converted: a photo library shares a handful of profiles, and building a
// transform costs more than converting a thumbnail. Thread-safe (the grid decodes on workers);
// the least recently used of a few is dropped first. A profile that gives no conversion (sRGB,
// broken) is kept as such too.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "Platform/CoreGraphics/CGColorConversion.h"

namespace CGColorConversionCache {

constexpr std::size_t kCapacity = 12;

std::shared_ptr<const CGColorConversion> conversion(const std::uint8_t* profile, std::size_t count,
                                                    CGColorConversion::Model model,
                                                    CGColorConversion::Depth depth = CGColorConversion::Depth::eight);
// How many conversions have been built since the start (kept ones are not built again).
std::uint64_t conversionsBuilt();

}  // namespace CGColorConversionCache
