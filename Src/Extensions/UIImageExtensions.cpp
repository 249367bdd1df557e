/*
 * Makes, loads, saves, resizes and composes pictures. Composing functions first try the direct
 * pixel versions, which return null when their conditions do not hold, and then draw the same
 * scene through a context, so both routes must give the same layout. Exact resizing goes to the
 * Lanczos resampler instead, on the stored pixels. File errors are printed and turned into an
 * empty result, while a size that breaks a function's precondition ends the program.
 */
#include "Src/Extensions/UIImageExtensions.h"

#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Log.h"
#include "Platform/UIKit/UIGraphics.h"
#include "Src/Extensions/ImageContext.h"
#include "Src/Extensions/ImageResampler.h"
#include "Src/Extensions/PixelComposite.h"

#include <cmath>
#include <limits>

namespace {

void printError(const std::string& description) { Log::print("-- Error: " + description); }

CGRect rectOfSize(CGSize size) { return {{0, 0}, size}; }

// The frame that compositeInFrameRect uses whatever the base's size: fixed, not centred.
const CGRect kPortraitFrameRect{{150, 150}, {725, 725}};

// The base goes in first and the top over it, on both routes.
UIImageRef drawTwoInto(const CGRect& rect, CGSize canvas, const UIImage& base, const UIImage& top) {
    if (auto direct = pixelTwoInRect(base, top, rect, canvas)) return direct;
    return drawImageInContext(canvas, 1, [&] {
        base.draw(rect);
        top.draw(rect, CGBlendMode::normal, 1);
    });
}

}  // namespace

UIImageRef makeImage(const UIColorRef& color, CGSize size) {
    auto result = drawImageInContext(size, 1, [&] {
        // A null colour skips only this call; the fill still runs with the context's current
        // colour.
        if (color) color->setFill();
        UIGraphicsGetCurrentContext()->fill(rectOfSize(size));
    });
    if (!result || !result->cgImage()) return nullptr;
    return UIImage::create(result->cgImage());
}

UIImageRef resizeImageUsingVImage(const UIImage& image, CGSize size) {
    if (!image.cgImage()) fatalError("resizeImageUsingVImage: the picture has no bitmap");
    const double limit = std::numeric_limits<int>::max();
    // Written as a negated range check so that NaN fails too. It must come before the casts,
    // because converting an out-of-range double to int is undefined.
    if (!(size.width >= 0 && size.height >= 0 && size.width < limit && size.height < limit))
        fatalError("resizeImageUsingVImage: the size must be finite and non-negative");
    const int width = static_cast<int>(size.width);
    const int height = static_cast<int>(size.height);
    // A size such as 0.5 truncates to 0, for which the resampler returns null.
    auto bitmap = resampleLanczos(*image.cgImage(), width, height);
    if (!bitmap) return nullptr;
    // The caller uses it as a picture of exactly that size: one pixel per point.
    return UIImage::create(bitmap, 1, image.imageOrientation());
}

std::optional<URL> saveAsJPEG(const UIImage& image, const URL& fileURL, bool createFolder, CGFloat quality) {
    std::string error;
    // The folder comes before the encoding, so a folder that cannot be made costs no JPEG work.
    if (createFolder &&
        !FileManager::defaultManager().createDirectory(fileURL.deletingLastPathComponent().path(), true, &error)) {
        printError(error);
        return std::nullopt;
    }
    auto data = image.jpegData(quality);
    if (!data) return std::nullopt;
    if (!data->write(fileURL, &error, true)) {
        printError(error);
        return std::nullopt;
    }
    return fileURL;
}

UIImageRef loadFromFile(const URL& fileURL, CGFloat scale) {
    std::string error;
    auto data = Data::contentsOf(fileURL, &error);
    if (!data) {
        printError(error);
        return nullptr;
    }
    return UIImage::fromData(*data, scale);
}

// Null gives null, and an upright picture comes back as the same object, not a copy. Otherwise
// drawing applies the orientation to the pixels.
UIImageRef fixedOrientation(const UIImageRef& image) {
    if (!image || image->imageOrientation() == UIImageOrientation::up) return image;
    return drawImageInContext(image->size(), image->scale(), [&] { image->draw(rectOfSize(image->size())); });
}

UIImageRef scaledToFit(const UIImage& image, CGSize size) {
    const CGSize own = image.size();
    // Only the longer side is fitted. A 400 × 200 picture with size 100 × 300 gets factor 0.25 and
    // becomes 100 × 50; the other side is not checked against the size. Square pictures use the
    // height.
    const CGFloat factor = own.height < own.width ? size.width / own.width : size.height / own.height;
    const CGSize fitted{own.width * factor, own.height * factor};
    return drawImageInContext(fitted, 1, [&] { image.draw(rectOfSize(fitted)); });
}

UIImageRef maskedComposite(const UIImage& shape, int fillMode, const UIImageRef& background) {
    const CGSize size = shape.size();
    // The white fill is drawn 1:1 into a scale-1 context: made at scale 1, not at the screen's.
    UIImageRef fill = fillMode == 1 ? makeImage(UIColor::white(), size) : background;
    if (fill)
        if (auto direct = pixelMaskedComposite(shape, *fill)) return direct;
    // The background is drawn at its own size from the corner, not stretched. With no fill the
    // canvas stays clear and there is nothing to cut from.
    return drawImageInContext(size, 1, [&] {
        if (fill) fill->draw(CGPoint{0, 0});
        shape.draw(rectOfSize(size), CGBlendMode::destinationOut, 1);
    });
}

UIImageRef cropped(const UIImage& image, const CGRect& rect) {
    if (auto direct = pixelCropped(image, rect)) return direct;
    // Shifting the picture by the negative origin brings the rectangle's corner to the canvas's
    // corner; the canvas cuts off the rest.
    return drawImageInContext(rect.size, 1, [&] { image.draw(CGPoint{-rect.origin.x, -rect.origin.y}); });
}

UIImageRef compositeInFrameRect(const UIImage& image, const UIImage& base) {
    return drawTwoInto(kPortraitFrameRect, base.size(), base, image);
}

UIImageRef overlaid(const UIImage& image, const UIImage& base) {
    const CGSize size = base.size();
    // An odd base height gives a half-pixel edge: 101 puts it at 50.5. pixelTwoInRect() then
    // declines and the context does the drawing.
    const CGRect lowerHalf{{0, size.height / 2}, {size.width, size.height / 2}};
    return drawTwoInto(lowerHalf, size, base, image);
}

UIImageRef redrawnAtSize(const UIImage& image, CGSize size) {
    auto result = drawImageInContext(size, 1, [&] { image.draw(rectOfSize(size)); });
    if (!result) fatalError("redrawnAtSize: no picture for the size");
    return result;
}

UIImageRef image(const UIColor& color, CGSize size) {
    UIGraphicsImageRenderer renderer(size);
    return renderer.image([&](UIGraphicsImageRendererContext& context) {
        color.setFill();
        context.fill(rectOfSize(size));
    });
}

UIImageRef resizedToFitSquare(const UIImage& image, double side) {
    const CGSize size = image.size();
    // The width is tried at the full side first. For 300 × 400 and side 100 the height comes to
    // 133, which is too tall, so the width becomes floor(100 / 133 × 100) = 75 and the height 100.
    double width = side;
    double height = std::floor(size.height / size.width * side);
    if (side < height) {
        width = std::floor(side / height * side);
        height = side;
    }
    // A strip so thin that a side rounds to 0 cannot be drawn.
    if (width < 1 || height < 1) return nullptr;
    UIGraphicsBeginImageContextWithOptions(CGSize{width, height}, false, 1);
    image.draw(CGRect{{0, 0}, {width, height}});
    // The picture must be taken before the context ends, and each begin needs its end or the
    // context would stay current for later drawing.
    auto result = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return result;
}
