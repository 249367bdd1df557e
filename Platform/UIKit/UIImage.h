#pragma once
// A picture: a CGImage with a size in points, a scale (pixels per point) and an
// orientation. Like the platform, decoding keeps the pixels as stored and reads a
// JPEG's EXIF orientation into imageOrientation; drawing applies it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/CoreGraphics/CGContext.h"
#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/Foundation/Data.h"

// Raw values are the platform's.
enum class UIImageOrientation : int {
    up = 0, down = 1, left = 2, right = 3, upMirrored = 4, downMirrored = 5, leftMirrored = 6, rightMirrored = 7,
};

enum class UIImageRenderingMode { automatic, alwaysOriginal, alwaysTemplate };

class UIImage;
using UIImageRef = std::shared_ptr<UIImage>;

class UIImage {
public:
    static UIImageRef create(CGImageRef cgImage, CGFloat scale = 1, UIImageOrientation orientation = UIImageOrientation::up);
    // A picture of the bundle: name with or without extension, "@2x"/"@3x" variants
    // taken with their scale. nullptr when there is none.
    static UIImageRef named(const std::string& name);
    static UIImageRef contentsOfFile(const std::string& path);
    // PNG or JPEG bytes; nullptr for data that is no (complete) picture.
    static UIImageRef fromData(const std::uint8_t* bytes, std::size_t count, CGFloat scale = 1);
    static UIImageRef fromData(const Data& data, CGFloat scale = 1);
    // A picture to show small: decoded at 1/2, 1/4 or 1/8 of its size where that is direct (JPEG)
    // and its shorter side keeps at least minimumSide pixels.
    static UIImageRef fromData(const Data& data, CGFloat scale, int minimumSide);

    UIImage(CGImageRef cgImage, CGFloat scale, UIImageOrientation orientation);

    // Points, with the orientation applied (a "right" picture is as wide as its bitmap is high).
    CGSize size() const;
    CGFloat scale() const { return scale_; }
    UIImageOrientation imageOrientation() const { return orientation_; }
    const CGImageRef& cgImage() const { return cgImage_; }
    UIImageRenderingMode renderingMode() const { return renderingMode_; }
    UIImageRef withRenderingMode(UIImageRenderingMode mode) const;

    // Encodings of the upright picture (orientation drawn into the pixels); absent when encoding fails.
    std::optional<Data> pngData() const;
    std::optional<Data> jpegData(CGFloat compressionQuality) const;
    // The bitmap with the orientation applied (the bitmap itself when up).
    CGImageRef uprightCGImage() const;

    // Draws into the current UIKit context (no-op without one), orientation applied.
    void draw(CGPoint at) const;
    void draw(const CGRect& in) const;
    void draw(const CGRect& in, CGBlendMode blendMode, CGFloat alpha) const;
    // Draws into a y-down context.
    void draw(CGContext& context, const CGRect& in) const;

    // Maps the bitmap (pixels, y down) onto rect in a y-down space, orientation applied.
    CGAffineTransform bitmapTransform(const CGRect& rect) const;

private:
    CGImageRef cgImage_;
    CGFloat scale_;
    UIImageOrientation orientation_;
    UIImageRenderingMode renderingMode_ = UIImageRenderingMode::automatic;
};
