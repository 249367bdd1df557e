#include "Platform/CoreGraphics/CGImageDecodeSize.h"

#include "Platform/CoreGraphics/CGImageFormats.h"

#include <libheif/heif.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using CGImageFormats::Format;
using CGImageFormats::Header;

// As the codec reduces a JPEG. One too large even at 1/8 is refused before any pixel is made: it
// weighs no more than its 1/8.
Header reducedJPEG(const Header& header, int minimumSide) {
    const std::uint32_t fitted = CGImageFormats::jpegDenominator(header, minimumSide);
    const std::uint32_t denominator = fitted == 0 ? 8 : fitted;
    return {CGImageFormats::reducedSide(header.width, denominator),
            CGImageFormats::reducedSide(header.height, denominator)};
}

struct ContextDeleter {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleDeleter {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
using Handle = std::unique_ptr<heif_image_handle, HandleDeleter>;

struct FreeDeleter {
    void operator()(std::uint8_t* bytes) const { std::free(bytes); }
};

// The smallest stored thumbnail whose shorter side keeps minimumSide, as the decoder picks it.
// libheif reads boxes from a whole file in memory and checks that the items lie inside it, but
// lists the thumbnails without their data: the start of the file stands in, padded with zeros to
// its size (pages calloc gives untouched, so they cost nothing).
std::optional<Header> heifThumbnail(const std::uint8_t* start, std::size_t count, std::uint64_t fileSize,
                                    int minimumSide) {
    if (minimumSide <= 0 || fileSize < count || fileSize > std::uint64_t(SIZE_MAX)) return std::nullopt;
    std::unique_ptr<std::uint8_t, FreeDeleter> whole(static_cast<std::uint8_t*>(std::calloc(std::size_t(fileSize), 1)));
    if (!whole) return std::nullopt;
    std::memcpy(whole.get(), start, count);
    std::unique_ptr<heif_context, ContextDeleter> context(heif_context_alloc());
    if (!context || heif_context_read_from_memory_without_copy(context.get(), whole.get(), std::size_t(fileSize), nullptr)
                            .code != heif_error_Ok)
        return std::nullopt;
    heif_image_handle* raw = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &raw).code != heif_error_Ok) return std::nullopt;
    const Handle primary(raw);
    const int stored = heif_image_handle_get_number_of_thumbnails(primary.get());
    if (stored <= 0) return std::nullopt;
    std::vector<heif_item_id> ids(static_cast<std::size_t>(stored));
    const int listed = heif_image_handle_get_list_of_thumbnail_IDs(primary.get(), ids.data(), stored);
    std::optional<Header> best;
    for (int i = 0; i < listed; ++i) {
        heif_image_handle* thumbnail = nullptr;
        if (heif_image_handle_get_thumbnail(primary.get(), ids[std::size_t(i)], &thumbnail).code != heif_error_Ok)
            continue;
        const Handle kept(thumbnail);
        const int width = heif_image_handle_get_width(thumbnail), height = heif_image_handle_get_height(thumbnail);
        if (width <= 0 || height <= 0 || std::min(width, height) < minimumSide) continue;
        if (!best || std::uint64_t(width) * height < std::uint64_t(best->width) * best->height)
            best = Header{std::uint32_t(width), std::uint32_t(height)};
    }
    return best;
}

}  // namespace

std::optional<CGSize> CGImageDecodeSize::predicted(const std::uint8_t* start, std::size_t count, std::uint64_t fileSize,
                                                   int minimumSide) {
    if (start == nullptr || count == 0) return std::nullopt;
    const auto format = CGImageFormats::sniff(start, count);
    auto header = format ? CGImageFormats::readHeader(*format, start, count) : std::nullopt;
    if (!header || header->width == 0 || header->height == 0) return std::nullopt;
    if (*format == Format::jpeg) header = reducedJPEG(*header, minimumSide);
    if (*format == Format::heif)
        if (const auto thumbnail = heifThumbnail(start, count, fileSize, minimumSide)) header = thumbnail;
    return CGSize{CGFloat(header->width), CGFloat(header->height)};
}
