#pragma once
// Internal to the codec: recognising a picture file, the size its header promises, the
// orientation its metadata records, and the decoders of the formats OpenCV does not read.

#include "Platform/CoreGraphics/CGImage.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace CGImageFormats {

enum class Format { png, jpeg, tiff, webp, gif, heif, bmp };

// Larger promises are refused before any decoding: a small file must not make us allocate gigabytes.
// A JPEG over it decodes reduced instead, when a reduction brings it under.
constexpr std::uint64_t kMaxPixels = 100'000'000;

std::optional<Format> sniff(const std::uint8_t* bytes, std::size_t count);

struct Header {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};
// The size the header promises; none when the header is damaged or cut off.
std::optional<Header> readHeader(Format format, const std::uint8_t* bytes, std::size_t count);

// A side decoded at 1/denominator: the decoder rounds it up.
std::uint32_t reducedSide(std::uint32_t side, std::uint32_t denominator);
// How far a JPEG decodes reduced (1, 2, 4 or 8; 0 when not even 1/8 fits the pixel budget). Over the
// budget, the smallest reduction that fits keeps the sides as large as they may be: at least a
// quarter of the budget's pixels, so well over the 2,048 px the editors use on the longer side.
// Shown small, as far as keeps the shorter side at minimumSide.
std::uint32_t jpegDenominator(const Header& header, int minimumSide);

// Walks a JPEG's marker segments before its first scan, handing each one's marker and data (after
// the length) to `visit` until it returns false; false when the segments are damaged or cut off.
bool forEachJPEGSegment(const std::uint8_t* bytes, std::size_t count,
                        const std::function<bool(std::uint8_t marker, const std::uint8_t* data, std::size_t size)>& visit);
// A start-of-frame marker (the frame's size and components follow it).
bool isJPEGStartOfFrame(std::uint8_t marker);

// Whether a JPEG's entropy-coded data runs up to its end-of-image marker. Whatever follows the
// marker (a motion photo's video, a metadata trailer) is not part of the picture.
bool jpegReachesEnd(const std::uint8_t* bytes, std::size_t count);

// Whether a JPEG's scans hold enough entropy-coded data for the blocks its frame promises. The
// decoder fills out a scan that ends early with made-up data, so a file of a few bytes could make it
// build a picture of any size. Arithmetic-coded scans are held to no amount: a flat picture codes to
// almost nothing there.
bool jpegDataCanFill(const std::uint8_t* bytes, std::size_t count);

// The EXIF orientation (1...8) recorded in the file's metadata; 1 when there is none.
int orientation(Format format, const std::uint8_t* bytes, std::size_t count);

// The offset and length of the data of the first chunk of the type in a PNG (before the pixels)
// or a WebP file; none in other formats.
std::optional<std::pair<std::size_t, std::size_t>> chunk(Format format, const std::uint8_t* bytes, std::size_t count,
                                                        const char* type);

// The first frame of a GIF, on its logical screen.
CGImageRef decodeGIF(const std::uint8_t* bytes, std::size_t count);
// The primary picture of a HEIF/HEIC file, upright (the file's own transformations applied).
// With minimumSide > 0, the smallest stored thumbnail whose shorter side keeps minimumSide, if any.
CGImageRef decodeHEIF(const std::uint8_t* bytes, std::size_t count, int minimumSide = 0);
// A BMP whose OS/2 core header is rewritten as a Windows one, which OpenCV reads in colour;
// empty when the header is not a core one.
std::vector<std::uint8_t> bmpWithInfoHeader(const std::uint8_t* bytes, std::size_t count);

}  // namespace CGImageFormats
