/*
 * Draws a picture into a new, non-opaque bitmap of whole-pixel size.
 */
#include "Src/Inference/ImageResize.h"

#include "Platform/UIKit/UIGraphics.h"

#include <cmath>

UIImageRef resizedImage(const UIImageRef& image, CGSize size) {
    if (!image || !image->cgImage()) return nullptr;
    // Rounding comes before the size check, so 100.7 × 50.2 becomes 100 × 50 and a width of 0.8
    // gives nullptr.
    const CGSize whole{std::floor(size.width), std::floor(size.height)};
    if (whole.width <= 0 || whole.height <= 0) return nullptr;
    UIGraphicsImageRendererFormat format;
    format.scale = 1;
    format.opaque = false;
    return UIGraphicsImageRenderer(whole, format).image(
        [&](UIGraphicsImageRendererContext&) { image->draw(CGRect{{0, 0}, whole}); });
}
