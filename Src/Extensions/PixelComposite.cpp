/*
 * Composes premultiplied RGBA bitmaps directly in byte buffers, with integer arithmetic instead of
 * a drawing context. Each public function first checks that its pictures are upright at scale 1
 * and that sizes and positions match whole pixels, and returns null otherwise. When the checks
 * pass, it builds a new pixel buffer, changes or fills it row by row or pixel by pixel, and wraps
 * it in a new picture. The inputs are never written to.
 */
#include "Src/Extensions/PixelComposite.h"

#include "Platform/CoreGraphics/CGImage.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

bool isWhole(CGFloat value) { return std::floor(value) == value; }

bool isPlain(const UIImage& image) {
    return image.cgImage() && image.scale() == 1 && image.imageOrientation() == UIImageOrientation::up;
}

// Needs a picture with a bitmap, so callers test isPlain() or cgImage() first.
bool hasPixelSize(const UIImage& image, CGSize size) {
    return image.cgImage()->width() == size.width && image.cgImage()->height() == size.height;
}

// Multiplies by factor / 255, rounded to nearest, for a factor from 0 to 255. For example, 200
// with factor 128 gives (25600 + 127) / 255 = 100.
std::uint8_t scaled(int value, int factor) { return static_cast<std::uint8_t>((value * factor + 127) / 255); }

// dst = src + dst × (1 − αsrc), premultiplied, over n pixels.
void sourceOver(std::uint8_t* dst, const std::uint8_t* src, int n) {
    for (int i = 0; i < n; ++i, dst += 4, src += 4) {
        const int keep = 255 - src[3];
        // The two extremes need no arithmetic: a clear source leaves the pixel alone and an opaque
        // one replaces it.
        if (keep == 255) continue;
        if (keep == 0) {
            std::memcpy(dst, src, 4);
            continue;
        }
        // The sum fits a byte: a premultiplied source channel is at most its alpha, and the scaled
        // destination is at most 255 minus that alpha.
        for (int c = 0; c < 4; ++c) dst[c] = static_cast<std::uint8_t>(src[c] + scaled(dst[c], keep));
    }
}

bool isFullyTransparent(const UIImage& image) {
    const CGImage& pixels = *image.cgImage();
    const std::uint8_t* data = pixels.data();
    const std::size_t count = pixels.bytesPerRow() * pixels.height();
    // Starts at the first alpha byte and steps one pixel at a time; the first non-zero alpha
    // settles the answer.
    for (std::size_t i = 3; i < count; i += 4)
        if (data[i] != 0) return false;
    return true;
}

}  // namespace

UIImageRef pixelMaskedComposite(const UIImage& shape, const UIImage& background) {
    if (!isPlain(shape) || !isPlain(background) || !hasPixelSize(background, shape.size())) return nullptr;
    const CGImage& s = *shape.cgImage();
    std::vector<std::uint8_t> pixels(background.cgImage()->data(),
                                     background.cgImage()->data() + s.bytesPerRow() * s.height());
    // Shifted by 3 so that alpha[i] is the shape's opacity for the pixel whose first byte is i.
    const std::uint8_t* alpha = s.data() + 3;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        const int keep = 255 - alpha[i];
        if (keep == 255) continue;
        // All four channels shrink together, which keeps the result premultiplied. A shape alpha
        // of 255 gives keep 0 and clears the pixel.
        for (int c = 0; c < 4; ++c) pixels[i + c] = scaled(pixels[i + c], keep);
    }
    return UIImage::create(CGImage::create(s.width(), s.height(), std::move(pixels)));
}

UIImageRef pixelCropped(const UIImage& image, const CGRect& rect) {
    if (!isPlain(image) || !isWhole(rect.origin.x) || !isWhole(rect.origin.y) || !isWhole(rect.size.width) ||
        !isWhole(rect.size.height) || rect.size.width <= 0 || rect.size.height <= 0)
        return nullptr;
    const CGImage& source = *image.cgImage();
    const int width = static_cast<int>(rect.size.width), height = static_cast<int>(rect.size.height);
    const int left = static_cast<int>(rect.origin.x), top = static_cast<int>(rect.origin.y);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4, 0);
    // Overlap of the rectangle with the picture. With left = -2, width = 5 and a picture 10 wide,
    // columns 0 to 2 are copied into output columns 2 to 4, and output columns 0 and 1 stay
    // transparent.
    const int fromX = std::max(left, 0), toX = std::min(left + width, source.width());
    // The fromX < toX test skips the copy when there is no overlap sideways; a negative length
    // would turn into a huge size.
    for (int y = std::max(top, 0); y < std::min(top + height, source.height()) && fromX < toX; ++y)
        std::memcpy(&pixels[(static_cast<std::size_t>(y - top) * width + (fromX - left)) * 4], source.row(y) + fromX * 4,
                    static_cast<std::size_t>(toX - fromX) * 4);
    return UIImage::create(CGImage::create(width, height, std::move(pixels)));
}

UIImageRef pixelTwoInRect(const UIImage& base, const UIImage& top, const CGRect& rect, CGSize canvas) {
    // A fully transparent base adds nothing, however it is stretched.
    const bool clearBase = base.cgImage() && !hasPixelSize(base, rect.size) && isFullyTransparent(base);
    if (!isPlain(base) || !isPlain(top) || (!clearBase && !hasPixelSize(base, rect.size)) || !hasPixelSize(top, rect.size) ||
        !isWhole(rect.origin.x) || !isWhole(rect.origin.y) || !isWhole(canvas.width) || !isWhole(canvas.height) ||
        rect.origin.x < 0 || rect.origin.y < 0 || rect.origin.x + rect.size.width > canvas.width ||
        rect.origin.y + rect.size.height > canvas.height)
        return nullptr;
    // The rectangle's size needs no isWhole() test because it equals the top picture's pixel size.
    // With the rectangle inside the canvas, each row written below stays within the buffer.
    const int width = static_cast<int>(canvas.width), height = static_cast<int>(canvas.height);
    const int left = static_cast<int>(rect.origin.x), topRow = static_cast<int>(rect.origin.y);
    const int rows = static_cast<int>(rect.size.height), columns = static_cast<int>(rect.size.width);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4, 0);
    for (int y = 0; y < rows; ++y) {
        std::uint8_t* dst = &pixels[(static_cast<std::size_t>(y + topRow) * width + left) * 4];
        if (!clearBase) std::memcpy(dst, base.cgImage()->row(y), static_cast<std::size_t>(columns) * 4);
        sourceOver(dst, top.cgImage()->row(y), columns);
    }
    return UIImage::create(CGImage::create(width, height, std::move(pixels)));
}
