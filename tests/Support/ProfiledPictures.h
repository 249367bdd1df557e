#pragma once
// Colour profiles made with Little CMS, and JPEG, PNG and WebP files that embed one the way
// writers do, for the colour tests and the seed corpus (PictureFiles writes TIFF and HEIF with one).

#include <cstdint>
#include <vector>

namespace ProfiledPictures {

using Bytes = std::vector<std::uint8_t>;

// Adobe RGB (1998), ProPhoto and Display P3 with their curves, sRGB, and a grey of gamma 1.
enum class Profile { adobeRGB, proPhoto, displayP3, sRGB, linearGrey };
Bytes icc(Profile profile);

// The profile in `parts` APP2 segments numbered from 1, after the JFIF segment; only the first
// `kept` of them are written when kept is given.
Bytes jpegWithICC(Bytes jpeg, const Bytes& icc, int parts = 1, int kept = -1);
// An iCCP chunk right after IHDR.
Bytes pngWithICC(Bytes png, const Bytes& icc);
// The extended (VP8X) form with an ICCP chunk.
Bytes webpWithICC(const Bytes& webp, const Bytes& icc);

}  // namespace ProfiledPictures
