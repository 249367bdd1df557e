/*
 * Tells what kind of picture a buffer holds and what size and orientation it records by reading
 * container bytes in place, without decoding pixels. sniff names the Format, and readHeader,
 * orientation and chunk then pick that format's parser without checking the signature again, so
 * sniff has to come first. JPEG has two walks: forEachJPEGSegment stops at the first scan and
 * serves the header, while jpegReachesEnd goes on through the scans. Nothing is kept between
 * calls, and offsets found in the data are compared with the buffer's length before they are
 * followed. jpegDenominator and reducedSide are plain arithmetic on a header already read.
 */
#include "Platform/CoreGraphics/CGImageFormats.h"

#include <libexif/exif-data.h>
#include <webp/decode.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace CGImageFormats {

namespace {

// The length test comes first, so a short buffer is simply no match. strlen ends the prefix at its
// first zero byte, which is why sniff compares the TIFF signatures with memcmp instead.
bool startsWith(const std::uint8_t* bytes, std::size_t count, const char* prefix, std::size_t offset = 0) {
    const std::size_t length = std::strlen(prefix);
    return count >= offset + length && std::memcmp(bytes + offset, prefix, length) == 0;
}

std::uint32_t bigEndian16(const std::uint8_t* p) { return (p[0] << 8) | p[1]; }
// The bytes are widened before the shift: a first byte of 0x80 or more moved up 24 bits would not
// fit a signed int. None of these four readers checks bounds, so the caller must.
std::uint32_t bigEndian32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
std::uint32_t littleEndian16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
std::uint32_t littleEndian32(const std::uint8_t* p) {
    return p[0] | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

// The frame data holds a precision byte, then the height, then the width: 08 0B D0 0F C0 is 4032
// wide and 3024 high. The walk's own result is ignored, because damage after the frame does not
// matter here.
std::optional<Header> jpegHeader(const std::uint8_t* bytes, std::size_t count) {
    std::optional<Header> header;
    forEachJPEGSegment(bytes, count, [&](std::uint8_t marker, const std::uint8_t* data, std::size_t size) {
        if (!isJPEGStartOfFrame(marker)) return true;
        if (size >= 5) header = Header{bigEndian16(data + 3), bigEndian16(data + 1)};
        return false;
    });
    return header;
}

// After a start-of-scan the entropy-coded data runs to the next marker: FF 00 is a stuffed byte,
// FF D0...D7 a restart and FF FF fill; any other FF starts the next segment. Past the end when cut off.
std::size_t endOfScan(const std::uint8_t* bytes, std::size_t count, std::size_t at) {
    while (at < count) {
        const void* found = std::memchr(bytes + at, 0xFF, count - at);
        if (found == nullptr) return count;
        at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - bytes);
        // An FF in the last byte has no marker code after it, so the scan counts as cut off.
        if (at + 1 >= count) return count;
        const std::uint8_t next = bytes[at + 1];
        // Only one byte is stepped over, because the second FF may itself open the marker: in FF
        // FF D9 the result is the position of the second FF.
        if (next == 0xFF) ++at;
        else if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) at += 2;
        else return at;
    }
    return count;
}

// The OS/2 core header stores 16-bit sizes, the others signed 32-bit ones (a negative height
// for rows stored top-down).
std::optional<Header> bmpHeader(const std::uint8_t* bytes, std::size_t count) {
    // 26 bytes reach the end of the height field in either layout.
    if (count < 26) return std::nullopt;
    if (littleEndian32(bytes + 14) == 12) return Header{littleEndian16(bytes + 18), littleEndian16(bytes + 20)};
    const auto width = static_cast<std::int32_t>(littleEndian32(bytes + 18));
    const auto height = static_cast<std::int32_t>(littleEndian32(bytes + 22));
    // INT32_MIN has no positive counterpart, so the negation below would overflow. A height of
    // -600 passes and becomes 600.
    if (width <= 0 || height == 0 || height == INT32_MIN) return std::nullopt;
    return Header{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height < 0 ? -height : height)};
}

// "BM" alone is only two letters and could open any text; sniff asks for a known header size as
// well before it calls the data a BMP.
bool isBMPHeaderSize(std::uint32_t size) {
    // Core, OS/2 2.x (short and long), Windows info, its bitfields extensions, version 4 and 5.
    static const std::uint32_t sizes[] = {12, 16, 64, 40, 52, 56, 108, 124};
    return std::find(std::begin(sizes), std::end(sizes), size) != std::end(sizes);
}

// The first image directory of a classic TIFF file: its width and height tags.
std::optional<Header> tiffHeader(const std::uint8_t* bytes, std::size_t count) {
    // Eight bytes cover the directory offset at 4 and also keep count - 2 below from wrapping
    // around.
    if (count < 8) return std::nullopt;
    const bool little = bytes[0] == 'I';
    auto u16 = [&](std::size_t at) { return little ? littleEndian16(bytes + at) : bigEndian16(bytes + at); };
    auto u32 = [&](std::size_t at) { return little ? littleEndian32(bytes + at) : bigEndian32(bytes + at); };
    const std::size_t directory = u32(4);
    if (directory > count - 2) return std::nullopt;
    const std::size_t entries = u16(directory);
    Header header;
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t entry = directory + 2 + i * 12;
        if (entry + 12 > count) return std::nullopt;
        const std::uint32_t tag = u16(entry), type = u16(entry + 2);
        // A SHORT sits in the first two of the four value bytes. In a big-endian file 0F C0 00 00
        // means 4032, and reading all four bytes would give 65,536 times that.
        const std::uint32_t value = type == 3 ? u16(entry + 8) : u32(entry + 8);  // SHORT or LONG
        if (tag == 256) header.width = value;
        if (tag == 257) header.height = value;
    }
    // A tag that was not met leaves its side at zero, so a directory without both sizes ends here
    // too.
    if (header.width == 0 || header.height == 0) return std::nullopt;
    return header;
}

// This is the logical screen's size, which decodeGIF also gives its picture, and not the size of
// the first frame.
std::optional<Header> gifHeader(const std::uint8_t* bytes, std::size_t count) {
    if (count < 10) return std::nullopt;
    return Header{littleEndian16(bytes + 6), littleEndian16(bytes + 8)};
}

// The size of the first picture item ("ispe" property) of a HEIF file; the largest one
// found, so that no item can promise more than the budget.
std::optional<Header> heifHeader(const std::uint8_t* bytes, std::size_t count) {
    std::optional<Header> largest;
    // The bytes are searched for the property's name instead of walking the nested boxes. The name
    // is followed by four bytes of version and flags, then width and height. A chance match
    // elsewhere can only raise the result, never lower it.
    for (std::size_t at = 4; at + 20 <= count; ++at) {
        if (std::memcmp(bytes + at, "ispe", 4) != 0) continue;
        const Header header{bigEndian32(bytes + at + 8), bigEndian32(bytes + at + 12)};
        // The areas are compared in 64 bits, since two 32-bit sides can multiply to far more than
        // 32 bits hold.
        if (!largest || std::uint64_t(header.width) * header.height > std::uint64_t(largest->width) * largest->height)
            largest = header;
    }
    return largest;
}

// A TIFF structure (raw, or after "Exif\0\0") read for its orientation tag.
int exifOrientationOf(const std::uint8_t* bytes, std::size_t count) {
    // libexif takes the length as an unsigned int, so a larger one would be cut short by the cast.
    if (count == 0 || count > 0xFFFFFFFFu) return 1;
    ExifData* exif = exif_data_new_from_data(bytes, static_cast<unsigned int>(count));
    if (!exif) return 1;
    int orientation = 1;
    if (ExifEntry* entry = exif_data_get_entry(exif, EXIF_TAG_ORIENTATION)) {
        // Type and size are checked before the value is read, because exif_get_short takes two
        // bytes without knowing how many there are.
        if (entry->format == EXIF_FORMAT_SHORT && entry->components >= 1 && entry->size >= 2) {
            const int value = exif_get_short(entry->data, exif_data_get_byte_order(exif));
            if (value >= 1 && value <= 8) orientation = value;
        }
    }
    // This releases the entry along with the data, so the value has to be copied out before it.
    exif_data_unref(exif);
    return orientation;
}

int rawTIFFOrientation(const std::uint8_t* bytes, std::size_t count) {
    // libexif reads a bare TIFF structure once it carries the EXIF block's header.
    if (startsWith(bytes, count, "Exif")) return exifOrientationOf(bytes, count);
    std::vector<std::uint8_t> block{'E', 'x', 'i', 'f', 0, 0};
    block.insert(block.end(), bytes, bytes + count);
    return exifOrientationOf(block.data(), block.size());
}

// A chunk of a PNG ("eXIf") or a RIFF ("EXIF") file.
std::optional<std::pair<std::size_t, std::size_t>> pngChunk(const std::uint8_t* bytes, std::size_t count, const char* type) {
    // Chunks start after the 8-byte signature. Each has a length, a type, the data and a checksum,
    // 12 bytes besides the data: a 13-byte IHDR at 8 puts the next chunk at 33.
    std::size_t at = 8;
    while (at + 12 <= count) {
        const std::size_t length = bigEndian32(bytes + at);
        // Written as a subtraction, which the loop condition keeps from wrapping, so that a huge
        // length cannot overflow a sum.
        if (length > count - at - 12) return std::nullopt;
        if (std::memcmp(bytes + at + 4, type, 4) == 0) return std::make_pair(at + 8, length);
        if (std::memcmp(bytes + at + 4, "IDAT", 4) == 0) return std::nullopt;  // metadata comes before the pixels
        at += 12 + length;
    }
    return std::nullopt;
}

std::optional<std::pair<std::size_t, std::size_t>> riffChunk(const std::uint8_t* bytes, std::size_t count, const char* type) {
    std::size_t at = 12;
    while (at + 8 <= count) {
        const std::size_t length = littleEndian32(bytes + at + 4);
        if (length > count - at - 8) return std::nullopt;
        if (std::memcmp(bytes + at, type, 4) == 0) return std::make_pair(at + 8, length);
        // RIFF pads odd chunks to an even size: 5 bytes of data move on by 14. The padding is not
        // part of the length check, so a last chunk that lacks it is still found.
        at += 8 + length + (length & 1);
    }
    return std::nullopt;
}

}  // namespace

// The three codes left out lie in the same range but carry Huffman tables (C4), a reserved
// extension (C8) and arithmetic-coding conditioning (CC).
bool isJPEGStartOfFrame(std::uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool forEachJPEGSegment(const std::uint8_t* bytes, std::size_t count,
                        const std::function<bool(std::uint8_t marker, const std::uint8_t* data, std::size_t size)>& visit) {
    // The first two bytes are taken to be the start-of-image marker, as sniff has established.
    std::size_t at = 2;
    while (at + 4 <= count) {
        if (bytes[at] != 0xFF) return false;
        const std::uint8_t marker = bytes[at + 1];
        if (marker == 0xFF) { ++at; continue; }
        // These markers stand alone; reading a length after one would take the next marker for a
        // size.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) { at += 2; continue; }
        if (marker == 0xDA || marker == 0xD9) return true;
        // The length counts its own two bytes, so 17 means 15 bytes of data, and anything under 2
        // is damage.
        const std::size_t length = bigEndian16(bytes + at + 2);
        if (length < 2 || length > count - at - 2) return false;
        if (!visit(marker, bytes + at + 4, length - 2)) return true;
        at += 2 + length;
    }
    return false;
}

// True only for an end marker that follows at least one scan. Segments are skipped by their
// length, so the end marker of a thumbnail embedded in the metadata is not mistaken for the
// picture's own.
bool jpegReachesEnd(const std::uint8_t* bytes, std::size_t count) {
    bool scanned = false;
    std::size_t at = 2;
    while (at + 2 <= count) {
        if (bytes[at] != 0xFF) {
            // Stray bytes between segments: the decoder skips to the next marker, and so do we.
            const void* found = std::memchr(bytes + at, 0xFF, count - at);
            if (found == nullptr) return false;
            at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - bytes);
            continue;
        }
        const std::uint8_t marker = bytes[at + 1];
        if (marker == 0xFF) { ++at; continue; }
        if (marker == 0xD9) return scanned;
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) { at += 2; continue; }
        if (at + 4 > count) return false;
        const std::size_t length = bigEndian16(bytes + at + 2);
        if (length < 2) return false;
        // A length that runs past the buffer needs no test here: the position lands beyond the
        // end, endOfScan returns count for it, and the loop finishes with false.
        at += 2 + length;
        // A progressive picture has several scans, with tables between them.
        if (marker == 0xDA) {
            scanned = true;
            at = endOfScan(bytes, count, at);
        }
    }
    return false;
}

std::vector<std::uint8_t> bmpWithInfoHeader(const std::uint8_t* bytes, std::size_t count) {
    if (count < 26 || count > UINT32_MAX || littleEndian32(bytes + 14) != 12) return {};
    const std::uint32_t pixelsAt = littleEndian32(bytes + 10), bits = littleEndian16(bytes + 24);
    // The file header (14 bytes) and the core header (12) end at 26, so pixels cannot start
    // earlier.
    if (pixelsAt < 26 || pixelsAt > count) return {};
    // The core palette holds three bytes a colour, the Windows one four.
    const std::uint32_t colours = bits <= 8 ? std::min<std::uint32_t>((pixelsAt - 26) / 3, 1u << bits) : 0;
    const std::uint32_t newPixelsAt = 54 + colours * 4;
    std::vector<std::uint8_t> out{'B', 'M'};
    out.reserve(newPixelsAt + count - pixelsAt);
    // Appends a value low byte first. The calls below follow the field order of the two headers,
    // so moving one shifts every field after it.
    auto put = [&out](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    put(static_cast<std::uint32_t>(newPixelsAt + count - pixelsAt), 4);
    put(0, 4);
    put(newPixelsAt, 4);
    put(40, 4);
    put(littleEndian16(bytes + 18), 4);
    put(littleEndian16(bytes + 20), 4);
    put(1, 2);
    put(bits, 2);
    for (int field = 0; field < 4; ++field) put(0, 4);  // uncompressed, image size, resolution
    put(colours, 4);
    put(0, 4);
    for (std::uint32_t i = 0; i < colours; ++i) {
        out.insert(out.end(), bytes + 26 + i * 3, bytes + 29 + i * 3);
        out.push_back(0);
    }
    // Rows are copied untouched, since both header kinds pad them to four bytes and store them
    // bottom-up.
    out.insert(out.end(), bytes + pixelsAt, bytes + count);
    return out;
}

std::optional<Format> sniff(const std::uint8_t* bytes, std::size_t count) {
    static const std::uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (count >= 8 && std::equal(png, png + 8, bytes)) return Format::png;
    if (count >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return Format::jpeg;
    if (count >= 4 && (std::memcmp(bytes, "II*\0", 4) == 0 || std::memcmp(bytes, "MM\0*", 4) == 0)) return Format::tiff;
    if (startsWith(bytes, count, "RIFF") && startsWith(bytes, count, "WEBP", 8)) return Format::webp;
    if (startsWith(bytes, count, "BM") && count >= 18 && isBMPHeaderSize(littleEndian32(bytes + 14)))
        return Format::bmp;
    if (startsWith(bytes, count, "GIF87a") || startsWith(bytes, count, "GIF89a")) return Format::gif;
    // Only the major brand, right after "ftyp", is compared; the list of compatible brands is not
    // looked at.
    if (startsWith(bytes, count, "ftyp", 4) && count >= 12) {
        static const char* const brands[] = {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1", "avif"};
        for (const char* brand : brands)
            if (std::memcmp(bytes + 8, brand, 4) == 0) return Format::heif;
    }
    return std::nullopt;
}

std::optional<Header> readHeader(Format format, const std::uint8_t* bytes, std::size_t count) {
    switch (format) {
        case Format::png:
            // IHDR must be the first chunk, which fixes its type at 12 and the two sides at 16 and
            // 20.
            if (count < 24 || std::memcmp(bytes + 12, "IHDR", 4) != 0) return std::nullopt;
            return Header{bigEndian32(bytes + 16), bigEndian32(bytes + 20)};
        case Format::jpeg: return jpegHeader(bytes, count);
        case Format::tiff: return tiffHeader(bytes, count);
        case Format::webp: {
            int width = 0, height = 0;
            if (!WebPGetInfo(bytes, count, &width, &height)) return std::nullopt;
            return Header{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
        }
        case Format::gif: return gifHeader(bytes, count);
        case Format::heif: return heifHeader(bytes, count);
        case Format::bmp: return bmpHeader(bytes, count);
    }
    return std::nullopt;
}

// Where the decoder already turns the picture the answer is 1, or the caller would turn it a
// second time.
int orientation(Format format, const std::uint8_t* bytes, std::size_t count) {
    switch (format) {
        case Format::jpeg: return exifOrientationOf(bytes, count);
        case Format::png:
            if (auto chunk = pngChunk(bytes, count, "eXIf")) return rawTIFFOrientation(bytes + chunk->first, chunk->second);
            return 1;
        case Format::webp:
            if (auto chunk = riffChunk(bytes, count, "EXIF")) return rawTIFFOrientation(bytes + chunk->first, chunk->second);
            return 1;
        case Format::gif:
        case Format::bmp: return 1;  // no orientation tag
        case Format::tiff:           // OpenCV's reader applies the tag itself
        case Format::heif: return 1;  // libheif applies the file's rotation and mirroring
    }
    return 1;
}

// The offset counts from bytes and nothing is copied, so it is of use only with the same buffer.
// The type must have four characters, as four are compared.
std::optional<std::pair<std::size_t, std::size_t>> chunk(Format format, const std::uint8_t* bytes, std::size_t count,
                                                        const char* type) {
    if (format == Format::png) return pngChunk(bytes, count, type);
    if (format == Format::webp) return riffChunk(bytes, count, type);
    return std::nullopt;
}

std::uint32_t reducedSide(std::uint32_t side, std::uint32_t denominator) {
    return (side + denominator - 1) / denominator;
}

// The budget comes first, then minimumSide may reduce further. A 4032 x 3024 picture with
// minimumSide 600 halves to 1512 and 756 on the shorter side but not to 378, giving 4. A reduction
// the budget demands stands even if the shorter side falls below minimumSide.
std::uint32_t jpegDenominator(const Header& header, int minimumSide) {
    const auto pixelsAt = [&](std::uint32_t d) {
        return std::uint64_t(reducedSide(header.width, d)) * reducedSide(header.height, d);
    };
    std::uint32_t denominator = 1;
    // Exactly kMaxPixels still fits: 80,000 x 80,000 passes at 1/8, while 80,001 x 80,001 rounds
    // up to 10,001 a side and gives 0.
    while (pixelsAt(denominator) > kMaxPixels)
        if ((denominator *= 2) > 8) return 0;
    const std::uint32_t shorter = std::min(header.width, header.height);
    // Without the test for a positive minimumSide, zero would let every halving through and end at
    // 8.
    while (minimumSide > 0 && denominator < 8 && reducedSide(shorter, denominator * 2) >= std::uint32_t(minimumSide))
        denominator *= 2;
    return denominator;
}

}  // namespace CGImageFormats
