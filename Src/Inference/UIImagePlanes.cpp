/*
 * Renders a picture into tightly packed RGBA bytes and spreads them into float planes from 0 to 1.
 * Both public functions go through rgbaBytes, so an image and a mask of equal pixel size line up
 * value for value.
 */
#include "Src/Inference/UIImagePlanes.h"

#include "Platform/Foundation/Log.h"

#include <cstdio>

namespace {

// The bitmap drawn into premultiplied RGBA bytes at its pixel size.
std::optional<std::vector<std::uint8_t>> rgbaBytes(const UIImage& image) {
    const CGImageRef& bitmap = image.cgImage();
    if (!bitmap) return std::nullopt;
    const int width = bitmap->width(), height = bitmap->height();
    // Starts as transparent black, which is what remains when no context can be created.
    std::vector<std::uint8_t> bytes(static_cast<size_t>(width) * height * 4, 0);
    if (auto context = CGContext::create(bytes.data(), width, height, 8, static_cast<size_t>(width) * 4,
                                         kCGImageAlphaPremultipliedLast))
        context->draw(bitmap, CGRect{{0, 0}, {static_cast<CGFloat>(width), static_cast<CGFloat>(height)}});
    return bytes;
}

}  // namespace

std::optional<std::vector<float>> planarRGBFloats(const UIImage& image) {
    const auto bytes = rgbaBytes(image);
    if (!bytes) return std::nullopt;
    // Four bytes per pixel, so this is width × height and also the offset between planes.
    const size_t count = bytes->size() / 4;
    std::vector<float> planes(count * 3);
    for (size_t k = 0; k < count; ++k) {
        // In a 2 × 2 picture count is 4, so pixel 1 is read from bytes 4 to 6 and written to
        // planes[1], planes[5] and planes[9].
        planes[k] = (*bytes)[4 * k] / 255.0f;
        planes[count + k] = (*bytes)[4 * k + 1] / 255.0f;
        planes[2 * count + k] = (*bytes)[4 * k + 2] / 255.0f;
    }
    return planes;
}

std::optional<std::vector<float>> maskFloats(const UIImage& image) {
    const auto bytes = rgbaBytes(image);
    if (!bytes) return std::nullopt;
    const size_t count = bytes->size() / 4;
    std::vector<float> plane(count);
    char line[48];
    for (size_t k = 0; k < count; ++k) {
        const std::uint8_t red = (*bytes)[4 * k];
        std::snprintf(line, sizeof line, "mask pixel: %.1f", static_cast<double>(red));
        Log::print(line);
        // Grey levels survive as fractions instead of being cut to 0 or 1: 128 gives about 0.502.
        plane[k] = red / 255.0f;
    }
    return plane;
}
