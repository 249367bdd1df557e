#pragma once
// Picture files of every format a photo library may hold, made in code for tests and seed
// corpora. Each shows its stored orientation: the left half red, the right half blue, and
// a green band along the top, so a reader can tell which way up it came out.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace PictureFiles {

using Bytes = std::vector<std::uint8_t>;

// Baseline or progressive; CMYK (as Adobe writes it) when asked; the EXIF orientation when not 1.
Bytes jpeg(int width, int height, int orientation = 1, bool progressive = false, bool cmyk = false);
enum class PNGKind { rgb8, rgba8, rgb16, grey8, palette };
Bytes png(int width, int height, PNGKind kind);
Bytes tiff(int width, int height, int orientation = 1);
// Row-major RGB pixels, with the InterColorProfile tag when a profile is given.
Bytes tiff(int width, int height, const Bytes& rgb, int orientation, const Bytes& icc = {});
Bytes webp(int width, int height);
// Two frames: the first as above, the second all black.
Bytes gif(int width, int height);
// Written a row at a time through libjpeg: the pixels of a huge picture are never held.
Bytes jpegByRows(int width, int height);
// Uncompressed rows, bottom-up unless asked; 32-bit rows leave their fourth byte zero (unused).
enum class BMPKind { rgb24, rgb32, topDown24, os2Core24 };
Bytes bmp(int width, int height, BMPKind kind);
// None when libheif has no HEVC encoder here. With thumbnailSide, a stored thumbnail fitting it.
std::optional<Bytes> heic(int width, int height, int thumbnailSide = 0);
// Row-major RGB pixels, with nclx colour primaries (an H.273 code, with sRGB's curve) unless 0,
// and an ICC profile when one is given.
std::optional<Bytes> heic(int width, int height, const Bytes& rgb, int primaries = 0, const Bytes& icc = {});
// None when libheif has no AV1 encoder here.
std::optional<Bytes> avif(int width, int height);
// A small valid PNG whose header promises width × height (the pixels are not there).
Bytes pngPromising(std::uint32_t width, std::uint32_t height);

}  // namespace PictureFiles
