/*
 * Creates, crops and exports bitmaps held as tightly packed native RGBA rows. The factories check
 * size, stride and data before allocating or reading, and return nullptr when a check fails. The
 * copying ones fill a block from createUnfilled() row by row, then hand it out as a pointer to
 * const. bytes_ points into whichever buffer owns the pixels, so readers need not know which it
 * is.
 */
#include "Platform/CoreGraphics/CGImage.h"

#include <cstring>

namespace {
// Keeps width * height * 4 well inside memory and int arithmetic.
constexpr long long kMaxPixels = 1LL << 28;

// Widened before multiplying, so two large ints cannot overflow. The limit of 2^28 pixels is 2^30
// bytes, which still fits an int.
bool validSize(int width, int height) {
    return width > 0 && height > 0 && static_cast<long long>(width) * height <= kMaxPixels;
}
}  // namespace

// bytes_ is declared after the buffers and so initialised last; it must take the member's address,
// as the parameter has been moved from.
CGImage::CGImage(int width, int height, std::vector<std::uint8_t> pixels)
    : width_(width), height_(height), pixels_(std::move(pixels)), bytes_(pixels_.data()) {}

CGImage::CGImage(int width, int height, std::unique_ptr<std::uint8_t[]> unfilledPixels)
    : width_(width), height_(height), unfilled_(std::move(unfilledPixels)), bytes_(unfilled_.get()) {}

std::shared_ptr<CGImage> CGImage::createUnfilled(int width, int height) {
    if (!validSize(width, height)) return nullptr;
    // Default-initialised: no byte is written, so no page is touched before the writer's.
    std::unique_ptr<std::uint8_t[]> pixels(new std::uint8_t[static_cast<std::size_t>(width) * height * 4]);
    return std::make_shared<CGImage>(width, height, std::move(pixels));
}

CGImageRef CGImage::create(int width, int height, const std::uint8_t* rgba, std::size_t bytesPerRow) {
    if (!validSize(width, height) || rgba == nullptr || bytesPerRow < static_cast<std::size_t>(width) * 4)
        return nullptr;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    auto picture = createUnfilled(width, height);
    // Source rows may be padded: each step skips bytesPerRow but copies only width * 4 bytes. The
    // size was checked above, so picture is not null.
    for (int y = 0; y < height; ++y)
        std::memcpy(picture->mutableData() + rowBytes * y, rgba + bytesPerRow * y, rowBytes);
    return picture;
}

CGImageRef CGImage::create(int width, int height, std::vector<std::uint8_t> rgba) {
    // The vector must match exactly, since it becomes the storage without a copy and rows are
    // found from the width alone.
    if (!validSize(width, height) || rgba.size() != static_cast<std::size_t>(width) * height * 4) return nullptr;
    return std::make_shared<const CGImage>(width, height, std::move(rgba));
}

CGImageRef CGImage::create(int width, int height, std::size_t bitsPerComponent, std::size_t bitsPerPixel,
                           std::size_t bytesPerRow, CGBitmapInfo bitmapInfo, const std::uint8_t* data) {
    CGPixelLayout layout;
    // Tested first because layout is filled in here and the conversion below depends on it.
    if (bitsPerComponent != 8 || bitsPerPixel != 32 || !CGPixelLayout::from(bitmapInfo, layout)) return nullptr;
    if (!validSize(width, height) || data == nullptr || bytesPerRow < static_cast<std::size_t>(width) * 4)
        return nullptr;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    auto picture = createUnfilled(width, height);
    for (int y = 0; y < height; ++y)
        CGConvertToNative(data + bytesPerRow * y, picture->mutableData() + rowBytes * y, width, layout);
    return picture;
}

CGImageRef CGImage::cropping(const CGRect& rect) const {
    // A fractional rect takes in each pixel it touches: x from 1.5 to 3.5 yields columns 1 to 3.
    // Clipping comes before the int casts, which keeps them in range.
    const CGRect r = rect.integral().intersection(CGRect(0, 0, width_, height_));
    if (r.isEmpty()) return nullptr;
    const int x0 = static_cast<int>(r.minX()), y0 = static_cast<int>(r.minY());
    const int w = static_cast<int>(r.width()), h = static_cast<int>(r.height());
    // Passing this picture's stride makes create() step over the pixels beside the crop. The
    // result is a copy and does not keep this picture alive.
    return create(w, h, row(y0) + static_cast<std::size_t>(x0) * 4, bytesPerRow());
}

bool CGImage::copyPixels(std::uint8_t* dst, std::size_t dstBytesPerRow, CGBitmapInfo bitmapInfo) const {
    CGPixelLayout layout;
    // Fails before anything is written to dst. A stride wider than the row is accepted.
    if (dst == nullptr || dstBytesPerRow < bytesPerRow() || !CGPixelLayout::from(bitmapInfo, layout)) return false;
    for (int y = 0; y < height_; ++y) CGConvertFromNative(row(y), dst + dstBytesPerRow * y, width_, layout);
    return true;
}
