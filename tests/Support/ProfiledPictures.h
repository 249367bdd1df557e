#pragma once
// Colour profiles made with Little CMS, and JPEG, PNG and WebP files that embed one the way
// writers do, for the colour tests and the seed corpus (PictureFiles writes TIFF and HEIF with one).

#include <cstdint>
#include <vector>

namespace ProfiledPictures {

using Bytes = std::vector<std::uint8_t>;

// Adobe RGB (1998), ProPhoto and Display P3 with their curves, sRGB, a grey of gamma 1, and a
// printer's CMYK (dot gain, impure inks, a paper and a black of its own) as a table.
enum class Profile { adobeRGB, proPhoto, displayP3, sRGB, linearGrey, cmyk };
Bytes icc(Profile profile);
// The same profile under another ID in its header: other bytes, the same colours.
Bytes renamed(Bytes icc, std::uint8_t id);

// The profile in `parts` APP2 segments numbered from 1, after the JFIF segment; only the first
// `kept` of them are written when kept is given.
Bytes jpegWithICC(Bytes jpeg, const Bytes& icc, int parts = 1, int kept = -1);
// Four bytes of inks a pixel (0 no ink) written by libjpeg as CMYK, or YCCK when asked; with
// Adobe's marker the inks are stored inverted, as photo tools write them, else as given.
enum class CMYKForm { plain, adobe, adobeYCCK };
Bytes cmykJPEG(int width, int height, const Bytes& inks, CMYKForm form);
// The four-component samples a CMYK JPEG stores (inverted when Adobe's marker is there), by libjpeg.
Bytes storedInks(const Bytes& jpeg);
// A TIFF of 16-bit RGB rows (three samples a pixel) with the InterColorProfile tag.
Bytes wideTIFFWithICC(int width, int height, const std::vector<std::uint16_t>& rgb, const Bytes& icc);
// An iCCP chunk right after IHDR.
Bytes pngWithICC(Bytes png, const Bytes& icc);
// The extended (VP8X) form with an ICCP chunk.
Bytes webpWithICC(const Bytes& webp, const Bytes& icc);

}  // namespace ProfiledPictures
