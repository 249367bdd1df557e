/*
 * Finds the ICC profile inside an encoded picture and uses it to bring decoded pixels into sRGB.
 * read() picks a parser by container, which yields the profile bytes with the colour model of the
 * pixels, or nothing if the structure does not hold together. conversion() turns that into a
 * conversion from the cache, and inSRGB() applies it to a picture already decoded. CMYK JPEGs take
 * their own route through decodeCMYKJPEG(), which decodes the inks and converts them itself.
 * convertHEIF() asks the libheif handle instead of parsing the file, and works in place.
 */
#include "Platform/CoreGraphics/CGEmbeddedProfile.h"

#include "Platform/CoreGraphics/CGColorConversionCache.h"
#include "Platform/CoreGraphics/CGImageCMYKJPEG.h"

#include <libheif/heif.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace CGEmbeddedProfile {

namespace {

using CGImageFormats::Format;
using Model = CGColorConversion::Model;
// Applied to joined, inflated and copied profiles alike, so a length declared in the file cannot
// drive the memory used.
constexpr std::size_t kMaxBytes = CGColorConversion::kMaxProfileBytes;

// The ICC profile split over APP2 segments ("ICC_PROFILE\0", sequence number from 1, count),
// and the number of components of the frame.
std::optional<Profile> jpegProfile(const std::uint8_t* bytes, std::size_t count) {
    struct Part {
        int number, total;
        const std::uint8_t* data;
        std::size_t size;
    };
    // The parts point into the caller's bytes; copying waits until they are sorted.
    std::vector<Part> parts;
    int components = 0;
    const bool whole = CGImageFormats::forEachJPEGSegment(
        bytes, count, [&](std::uint8_t marker, const std::uint8_t* data, std::size_t size) {
            // Twelve bytes are compared, so the terminating zero is part of the match. The
            // sequence number and the count follow at 12 and 13, and the profile data starts at
            // 14.
            if (marker == 0xE2 && size > 14 && std::memcmp(data, "ICC_PROFILE", 12) == 0)
                parts.push_back({data[12], data[13], data + 14, size - 14});
            // Sample precision, height and width fill the first five bytes of a frame header; the
            // component count comes next.
            if (CGImageFormats::isJPEGStartOfFrame(marker) && size >= 6) components = data[5];
            return true;
        });
    if (!whole) return std::nullopt;
    if (parts.empty() || (components != 1 && components != 3 && components != 4)) return std::nullopt;
    // Every part from 1 to the count, once each, in any order in the file.
    std::sort(parts.begin(), parts.end(), [](const Part& a, const Part& b) { return a.number < b.number; });
    Profile profile{{}, components == 1 ? Model::grey : components == 3 ? Model::rgb : Model::cmyk};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // After sorting, part i must carry number i + 1, which catches gaps and repeats: 1, 2, 2
        // fails at the third. Comparing the declared total with the parts found catches a missing
        // tail, such as 1 and 2 of 3.
        if (parts[i].number != int(i) + 1 || parts[i].total != int(parts.size())) return std::nullopt;
        if (profile.bytes.size() + parts[i].size > kMaxBytes) return std::nullopt;
        profile.bytes.insert(profile.bytes.end(), parts[i].data, parts[i].data + parts[i].size);
    }
    return profile;
}

std::optional<std::vector<std::uint8_t>> inflated(const std::uint8_t* data, std::size_t size) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return std::nullopt;
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(size);
    std::vector<std::uint8_t> out;
    std::uint8_t buffer[16384];
    int status = Z_OK;
    // Cut-off input makes inflate report Z_BUF_ERROR, which ends the loop. The size test stops a
    // stream that expands too far, at most one buffer past the limit.
    while (status == Z_OK && out.size() <= kMaxBytes) {
        stream.next_out = buffer;
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        if (status == Z_OK || status == Z_STREAM_END) out.insert(out.end(), buffer, buffer + sizeof buffer - stream.avail_out);
    }
    inflateEnd(&stream);
    // Only a stream that reached its own end counts; one stopped by the limit still has status
    // Z_OK and is refused here.
    if (status != Z_STREAM_END || out.size() > kMaxBytes) return std::nullopt;
    return out;
}

// iCCP: a name of 1 to 79 bytes and its terminating zero, the compression method (0, zlib),
// then the compressed profile.
std::optional<Profile> pngProfile(const std::uint8_t* bytes, std::size_t count) {
    // Byte 25 is the colour type in IHDR: 8 bytes of signature, 8 of chunk length and type, 8 of
    // width and height, 1 of bit depth.
    if (count < 26) return std::nullopt;
    const std::uint8_t colourType = bytes[25];
    const auto chunk = CGImageFormats::chunk(Format::png, bytes, count, "iCCP");
    if (!chunk) return std::nullopt;
    const std::uint8_t* data = bytes + chunk->first;
    const std::uint8_t* end = data + chunk->second;
    // 79 bytes of name plus the zero make 80, cut to the chunk's end.
    const std::uint8_t* nameEnd = std::min(end, data + 80);
    const std::uint8_t* name = std::find(data, nameEnd, 0);
    // Refuses an empty name, one without its zero, a chunk ending before the method byte, and any
    // method but 0. The bounds test must come before name[1] is read.
    if (name == data || name == nameEnd || name + 2 > end || name[1] != 0) return std::nullopt;
    auto icc = inflated(name + 2, static_cast<std::size_t>(end - name - 2));
    if (!icc) return std::nullopt;
    // Types 0 and 4 are grey without and with alpha. Palette pictures count as RGB because their
    // entries are RGB colours.
    return Profile{std::move(*icc), colourType == 0 || colourType == 4 ? Model::grey : Model::rgb};
}

std::optional<Profile> webpProfile(const std::uint8_t* bytes, std::size_t count) {
    const auto chunk = CGImageFormats::chunk(Format::webp, bytes, count, "ICCP");
    if (!chunk || chunk->second > kMaxBytes) return std::nullopt;
    const std::uint8_t* data = bytes + chunk->first;
    return Profile{{data, data + chunk->second}, Model::rgb};
}

// The InterColorProfile tag (34675) of the first image directory, and its photometric tag.
std::optional<Profile> tiffProfile(const std::uint8_t* bytes, std::size_t count) {
    if (count < 8) return std::nullopt;
    const bool little = bytes[0] == 'I';
    auto u16 = [&](std::size_t at) -> std::uint32_t {
        return little ? bytes[at] | (bytes[at + 1] << 8) : (bytes[at] << 8) | bytes[at + 1];
    };
    auto u32 = [&](std::size_t at) -> std::uint32_t {
        return little ? u16(at) | (u16(at + 2) << 16) : (u16(at) << 16) | u16(at + 2);
    };
    const std::size_t directory = u32(4);
    // The entry count needs two bytes. count is at least 8 here, so the subtraction cannot wrap.
    if (directory > count - 2) return std::nullopt;
    std::optional<std::uint32_t> photometric;
    std::optional<std::pair<std::size_t, std::size_t>> icc;
    for (std::size_t i = 0, entries = u16(directory); i < entries; ++i) {
        const std::size_t entry = directory + 2 + i * 12;
        // A directory that runs past the end rejects the file's profile, even if both tags were
        // already seen.
        if (entry + 12 > count) return std::nullopt;
        const std::uint32_t tag = u16(entry), type = u16(entry + 2);
        // A SHORT sits in the first two bytes of the four-byte value field in either byte order,
        // so it is read with u16.
        if (tag == 262 && type == 3) photometric = u16(entry + 8);
        const bool bytesType = type == 1 || type == 7;  // BYTE or UNDEFINED
        // Values of up to four bytes are stored in the entry itself; only longer ones have an
        // offset at entry + 8.
        if (tag == 34675 && bytesType && u32(entry + 4) > 4) icc = std::make_pair(u32(entry + 8), u32(entry + 4));
    }
    // The offset is checked first, so count - icc->first cannot wrap, and no sum is formed that
    // could overflow.
    if (!icc || !photometric || icc->second > kMaxBytes || icc->first > count || icc->second > count - icc->first)
        return std::nullopt;
    // 0 and 1 are grey (white or black is zero), 2 RGB, 3 a palette of RGB colours, 6 YCbCr.
    if (*photometric > 3 && *photometric != 6) return std::nullopt;
    const std::uint8_t* data = bytes + icc->first;
    return Profile{{data, data + icc->second}, *photometric <= 1 ? Model::grey : Model::rgb};
}

}  // namespace

std::optional<Profile> read(Format format, const std::uint8_t* bytes, std::size_t count) {
    switch (format) {
        case Format::jpeg: return jpegProfile(bytes, count);
        case Format::png: return pngProfile(bytes, count);
        case Format::webp: return webpProfile(bytes, count);
        case Format::tiff: return tiffProfile(bytes, count);
        case Format::gif:   // no profile read
        case Format::bmp:   // the profiles of version 5 headers are rare: not read
        case Format::heif:  // libheif gives the profile to the HEIF decoder
            return std::nullopt;
    }
    return std::nullopt;
}

std::shared_ptr<const CGColorConversion> conversion(Format format, const std::uint8_t* bytes, std::size_t count,
                                                    CGColorConversion::Depth depth) {
    const auto profile = read(format, bytes, count);
    if (!profile) return nullptr;
    return CGColorConversionCache::conversion(profile->bytes.data(), profile->bytes.size(), profile->model, depth);
}

CGImageRef inSRGB(Format format, const std::uint8_t* bytes, std::size_t count, CGImageRef decoded) {
    if (!decoded) return decoded;
    const auto conversion = CGEmbeddedProfile::conversion(format, bytes, count, CGColorConversion::Depth::eight);
    // Inks were converted as they were decoded, or else OpenCV made RGB of them.
    if (!conversion || conversion->model() == Model::cmyk) return decoded;
    CGImageRef converted = conversion->convert(*decoded);
    // If the conversion fails, the picture is kept with its colours unconverted rather than lost.
    return converted ? converted : decoded;
}

CGImageRef decodeCMYKJPEG(const std::uint8_t* bytes, std::size_t count, unsigned denominator) {
    const auto profile = jpegProfile(bytes, count);
    // The profile and its conversion are settled before the inks are decoded, so no decoding is
    // spent on a picture that cannot be converted.
    if (!profile || profile->model != Model::cmyk) return nullptr;
    const auto conversion =
        CGColorConversionCache::conversion(profile->bytes.data(), profile->bytes.size(), Model::cmyk);
    if (!conversion) return nullptr;
    auto inks = CGImageCMYKJPEG::decode(bytes, count, denominator);
    if (!inks) return nullptr;
    // Converts in place: the buffer that held four inks per pixel then becomes the image's own
    // pixels.
    conversion->convertCMYK(inks->cmyk.data(), inks->width, inks->height);
    return CGImage::create(inks->width, inks->height, std::move(inks->cmyk));
}

void convertHEIF(const heif_image_handle* handle, std::uint8_t* rgba, int width, int height, int bytesPerRow) {
    std::shared_ptr<const CGColorConversion> conversion;
    const std::size_t size = heif_image_handle_get_raw_color_profile_size(handle);
    heif_color_profile_nclx* nclx = nullptr;
    // Any raw profile, even one that is too large or unreadable, keeps the nclx box from being
    // consulted; the pixels then stay as they are.
    if (size > 0) {
        std::vector<std::uint8_t> icc(std::min(size, kMaxBytes));
        // The size is tested before the call because libheif writes the whole profile, while the
        // buffer is capped at kMaxBytes.
        if (size <= kMaxBytes && heif_image_handle_get_raw_color_profile(handle, icc.data()).code == heif_error_Ok)
            conversion = CGColorConversionCache::conversion(icc.data(), icc.size(), Model::rgb);
    } else if (heif_image_handle_get_nclx_color_profile(handle, &nclx).code == heif_error_Ok) {
        // BT.709 primaries with sRGB's curve are sRGB: the decoder's pixels already.
        const auto primaries = nclx->color_primaries;
        const auto transfer = nclx->transfer_characteristics;
        // Unspecified values count as sRGB, so a picture that does not state its colours is left
        // alone. Both halves must match: BT.709 primaries with another curve still go through
        // fromPrimaries().
        const bool srgb =
            (primaries == heif_color_primaries_ITU_R_BT_709_5 || primaries == heif_color_primaries_unspecified) &&
            (transfer == heif_transfer_characteristic_IEC_61966_2_1 || transfer == heif_transfer_characteristic_unspecified);
        if (!srgb)
            conversion = CGColorConversion::fromPrimaries(
                {nclx->color_primary_red_x, nclx->color_primary_red_y, nclx->color_primary_green_x,
                 nclx->color_primary_green_y, nclx->color_primary_blue_x, nclx->color_primary_blue_y,
                 nclx->color_primary_white_x, nclx->color_primary_white_y},
                transfer);
    }
    // libheif may hand over a profile with its error (unknown primaries, say): freed either way.
    heif_nclx_color_profile_free(nclx);
    if (conversion) conversion->convertStraight(rgba, width, height, static_cast<std::size_t>(bytesPerRow));
}

}  // namespace CGEmbeddedProfile
