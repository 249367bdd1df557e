#pragma once
// Immutable 8-bit bitmap. Pixels are stored as R, G, B, A bytes with premultiplied
// alpha, rows top to bottom, bytesPerRow == width * 4.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/CoreGraphics/CGBitmapInfo.h"
#include "Platform/CoreGraphics/CGGeometry.h"

class CGImage;
using CGImageRef = std::shared_ptr<const CGImage>;

class CGImage {
public:
    // Copies pixels already in the native layout; nullptr for a zero or oversized size.
    static CGImageRef create(int width, int height, const std::uint8_t* rgbaPremultiplied, std::size_t bytesPerRow);
    // Takes ownership of native pixels (size must be width * height * 4).
    static CGImageRef create(int width, int height, std::vector<std::uint8_t> rgbaPremultiplied);
    // A picture whose pixels are not written yet, for a writer that fills every byte before
    // sharing it. Zero-filling first would fault all its pages in on the calling thread, where
    // a parallel writer spreads them; nullptr for a zero or oversized size.
    static std::shared_ptr<CGImage> createUnfilled(int width, int height);
    // Copies and converts pixels of any supported 8-bit, 4-byte layout.
    static CGImageRef create(int width, int height, std::size_t bitsPerComponent, std::size_t bitsPerPixel,
                             std::size_t bytesPerRow, CGBitmapInfo bitmapInfo, const std::uint8_t* data);

    int width() const { return width_; }
    int height() const { return height_; }
    std::size_t bytesPerRow() const { return static_cast<std::size_t>(width_) * 4; }
    std::size_t bitsPerComponent() const { return 8; }
    std::size_t bitsPerPixel() const { return 32; }
    CGBitmapInfo bitmapInfo() const { return kCGImageAlphaPremultipliedLast; }
    const std::uint8_t* data() const { return bytes_; }
    const std::uint8_t* row(int y) const { return bytes_ + bytesPerRow() * y; }

    // The pixels inside rect (pixel units, clipped to the image); nullptr when empty.
    CGImageRef cropping(const CGRect& rect) const;
    // Copies the pixels into dst in another layout (rows of dstBytesPerRow).
    bool copyPixels(std::uint8_t* dst, std::size_t dstBytesPerRow, CGBitmapInfo bitmapInfo) const;

    // The picture area-averaged to width x height (a smaller size), made once per size and kept
    // with the picture for the few sizes drawn last, so drawing it small again resamples nothing.
    CGImageRef resampled(int width, int height) const;
    // The pixels inside `changed` (pixel units) were rewritten: each kept level is redone where
    // that box reaches it, which gives a fresh resample's pixels within one level. `previous`, a
    // picture of this size equal to this one outside `changed`, lends the levels this one lacks
    // (redone in the box too), so a picture that replaces it on screen is not resampled whole.
    void updateResampled(const CGRect& changed, const CGImage* previous = nullptr);
    // For the only owner of a picture that is off screen while it changes (a Metal layer's spare
    // contents): its pixels to rewrite in place; say what changed with updateResampled().
    std::uint8_t* mutableData() { return bytes_; }

    CGImage(int width, int height, std::vector<std::uint8_t> pixels);
    CGImage(int width, int height, std::unique_ptr<std::uint8_t[]> unfilledPixels);
    CGImage(const CGImage&) = delete;
    CGImage& operator=(const CGImage&) = delete;

private:
    int width_;
    int height_;
    // One of the two holds the pixels: a vector handed over, or a block made unfilled.
    std::vector<std::uint8_t> pixels_;
    std::unique_ptr<std::uint8_t[]> unfilled_;
    std::uint8_t* bytes_;
    // Guarded by one lock for all pictures (see resampled()).
    mutable std::vector<CGImageRef> resampled_;
};
