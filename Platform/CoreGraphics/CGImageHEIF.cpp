/*
 * Turns an in-memory HEIF file into a CGImage of tightly packed, premultiplied RGBA bytes. The
 * primary picture is opened and measured before anything is decoded, and a stored thumbnail may
 * then take its place when the caller gives a minimum side. The decoded plane goes through the
 * colour profile step while its colours are still unscaled by alpha, and the last loop
 * premultiplies it into a fresh buffer. Library objects sit in owning pointers, so an early null
 * return releases what was acquired.
 */
#include "Platform/CoreGraphics/CGEmbeddedProfile.h"
#include "Platform/CoreGraphics/CGImageFormats.h"

#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace CGImageFormats {

namespace {

struct ContextDeleter {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleDeleter {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageDeleter {
    void operator()(heif_image* image) const { heif_image_release(image); }
};

using Handle = std::unique_ptr<heif_image_handle, HandleDeleter>;

// Widened to 64 bits before multiplying, since two int sides can have a product beyond int range.
std::uint64_t pixelsOf(heif_image_handle* handle) {
    return std::uint64_t(heif_image_handle_get_width(handle)) * heif_image_handle_get_height(handle);
}

// The smallest stored thumbnail whose shorter side keeps minimumSide (sizes as shown, after the
// file's rotation); null when none does.
Handle thumbnailKeeping(heif_image_handle* primary, int minimumSide) {
    const int stored = heif_image_handle_get_number_of_thumbnails(primary);
    // A minimumSide of zero or less asks for the full picture, so no thumbnail is considered.
    if (minimumSide <= 0 || stored <= 0) return nullptr;
    std::vector<heif_item_id> ids(static_cast<std::size_t>(stored));
    const int listed = heif_image_handle_get_list_of_thumbnail_IDs(primary, ids.data(), stored);
    Handle best;
    for (int i = 0; i < listed; ++i) {
        heif_image_handle* raw = nullptr;
        if (heif_image_handle_get_thumbnail(primary, ids[static_cast<std::size_t>(i)], &raw).code != heif_error_Ok)
            continue;
        // Owned before any size test, so a thumbnail that is passed over is released at the end of
        // its turn.
        Handle thumbnail(raw);
        const int width = heif_image_handle_get_width(raw), height = heif_image_handle_get_height(raw);
        // With minimumSide 200, a 320x180 thumbnail is dropped for its 180, while 400x300 stays
        // and wins over 800x600 by area.
        if (std::min(width, height) < minimumSide) continue;
        if (!best || std::uint64_t(width) * height < pixelsOf(best.get())) best = std::move(thumbnail);
    }
    return best;
}

}  // namespace

CGImageRef decodeHEIF(const std::uint8_t* bytes, std::size_t count, int minimumSide) {
    std::unique_ptr<heif_context, ContextDeleter> context(heif_context_alloc());
    if (!context) return nullptr;
    // The library's own limit as a second guard behind the header check.
    heif_context_set_maximum_image_size_limit(context.get(), 32768);
    // The context reads straight from the caller's bytes, which must stay valid until it is freed
    // at the end of this function.
    if (heif_context_read_from_memory_without_copy(context.get(), bytes, count, nullptr).code != heif_error_Ok)
        return nullptr;
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok) return nullptr;
    const Handle primary(rawHandle);
    const int width = heif_image_handle_get_width(primary.get()), height = heif_image_handle_get_height(primary.get());
    // Tested on the header's sizes, so an oversized picture is turned away before its pixels are
    // decoded.
    if (width <= 0 || height <= 0 || std::uint64_t(width) * height > kMaxPixels) return nullptr;
    // A picture shown small decodes from its stored thumbnail when that is large enough.
    const Handle thumbnail = thumbnailKeeping(primary.get(), minimumSide);
    heif_image_handle* handle = thumbnail ? thumbnail.get() : primary.get();
    // A thumbnail without colour of its own is in the picture's colours.
    heif_image_handle* colour =
        heif_image_handle_get_color_profile_type(handle) != heif_color_profile_type_not_present ? handle : primary.get();
    heif_image* rawImage = nullptr;
    // Rotation and mirroring in the file are applied here, so the picture comes out upright.
    if (heif_decode_image(handle, &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code !=
        heif_error_Ok)
        return nullptr;
    std::unique_ptr<heif_image, ImageDeleter> image(rawImage);
    int stride = 0;
    const std::uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int decodedWidth = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int decodedHeight = heif_image_get_height(image.get(), heif_channel_interleaved);
    // The copy loop reads decodedWidth * 4 bytes from each row, so a shorter stride would carry it
    // past the row's end.
    if (plane == nullptr || decodedWidth <= 0 || decodedHeight <= 0 || stride < decodedWidth * 4) return nullptr;
    // This is the writable view of the same plane that the loop below reads. It has to come before
    // premultiplying, because a profile applies to the straight colour values, not to ones scaled
    // by alpha.
    CGEmbeddedProfile::convertHEIF(colour, heif_image_get_plane(image.get(), heif_channel_interleaved, &stride),
                                   decodedWidth, decodedHeight, stride);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(decodedWidth) * decodedHeight * 4);
    for (int y = 0; y < decodedHeight; ++y) {
        // Rows in the plane may be padded up to stride, while the output has no gaps.
        const std::uint8_t* source = plane + static_cast<std::size_t>(y) * stride;
        std::uint8_t* row = &pixels[static_cast<std::size_t>(y) * decodedWidth * 4];
        for (int x = 0; x < decodedWidth; ++x, source += 4, row += 4) {
            const unsigned alpha = source[3];
            // Adding 127 rounds to nearest: 200 at alpha 128 gives 25727 / 255 = 100. Alpha 255
            // leaves the colour as it was and alpha 0 clears it.
            row[0] = static_cast<std::uint8_t>((source[0] * alpha + 127) / 255);
            row[1] = static_cast<std::uint8_t>((source[1] * alpha + 127) / 255);
            row[2] = static_cast<std::uint8_t>((source[2] * alpha + 127) / 255);
            row[3] = static_cast<std::uint8_t>(alpha);
        }
    }
    return CGImage::create(decodedWidth, decodedHeight, std::move(pixels));
}

}  // namespace CGImageFormats
