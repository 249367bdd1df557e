/*
 * Redraws pictures at one pixel per point and counts their nearly black pixels. redrawnAtScaleOne
 * puts the picture in an image view of its own size and lets snapshotAtScaleOne render that view's
 * layer. The counting functions rely on such a redraw, since they locate pixels by size in points.
 */
#include "Src/Inference/PersonMaskPictures.h"

#include "Platform/UIKit/UIGraphics.h"
#include "Platform/UIKit/UIImageView.h"

#include <cmath>

UIImageRef redrawnAtScaleOne(const UIImageRef& image) {
    if (!image) return nullptr;
    // Shared, so that the view can be its layer's drawing delegate.
    auto view = std::make_shared<UIImageView>(image);
    view->setFrame(CGRect{{0, 0}, image->size()});
    return snapshotAtScaleOne(*view);
}

UIImageRef snapshotAtScaleOne(UIView& view) {
    const CGRect bounds = view.bounds();
    // A view 100.5 points wide gives a bitmap 100 pixels wide.
    const CGSize size{std::floor(bounds.size.width), std::floor(bounds.size.height)};
    UIGraphicsBeginImageContextWithOptions(size, false, 1);
    UIImageRef picture;
    if (CGContextRef context = UIGraphicsGetCurrentContext()) {
        view.layer()->render(context);
        picture = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
    }
    if (!picture || !picture->cgImage()) return nullptr;
    CGImageRef cropped = picture->cgImage()->cropping(CGRect{{0, 0}, bounds.size});
    return cropped ? UIImage::create(cropped, 1, UIImageOrientation::up) : nullptr;
}

bool isBlackPixel(const UIImage& image, double x, double y) {
    const CGImageRef& bitmap = image.cgImage();
    if (!bitmap) return false;
    // With a width of 100, x = 3 and y = 2 give pixel 203 and byte offset 812.
    const double offset = std::trunc(y * image.size().width + x) * 4;
    const double length = static_cast<double>(bitmap->bytesPerRow()) * bitmap->height();
    // Three bytes are read from the offset, so offset + 3 may equal the length but not exceed it.
    if (offset < 0 || offset + 3 > length) return false;
    const std::uint8_t* pixel = bitmap->data() + static_cast<size_t>(offset);
    // A byte of 2 is dark (about 0.0078), a byte of 3 is not (about 0.0118).
    auto dark = [](std::uint8_t byte) { return byte / 255.0 <= 0.01; };
    return dark(pixel[0]) && dark(pixel[1]) && dark(pixel[2]);
}

long blackPixelCount(const UIImage& image) {
    const int width = static_cast<int>(image.size().width), height = static_cast<int>(image.size().height);
    long count = 0;
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            if (isBlackPixel(image, x, y)) ++count;
    return count;
}
