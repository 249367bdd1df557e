/*
 * Builds a colour-inverted copy of a bitmap, four bytes a pixel with alpha last.
 */
#include "Src/BackgroundErase/UIImageInvertedColors.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Platform/CoreGraphics/CGImage.h"

UIImageRef invertedColors(const UIImage& image) {
    const CGImageRef& bitmap = image.cgImage();
    if (!bitmap) return nullptr;
    const int width = bitmap->width();
    const int height = bitmap->height();
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    const std::uint8_t* in = bitmap->data();
    // Premultiplied: the inverse of a colour c under alpha a is a - c, never above a.
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        const std::uint8_t alpha = in[i + 3];
        // With alpha 128, a value of 100 becomes 28; in an opaque pixel 255 becomes 0. The min
        // stops a colour above its alpha from wrapping round to a large byte.
        for (std::size_t c = 0; c < 3; ++c)
            pixels[i + c] = static_cast<std::uint8_t>(alpha - std::min(in[i + c], alpha));
        pixels[i + 3] = alpha;
    }
    return UIImage::create(CGImage::create(width, height, std::move(pixels)), image.scale(), UIImageOrientation::up);
}
