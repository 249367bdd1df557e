/*
 * Expands packed RGB to RGBA, draws it into a bitmap context and wraps the context's image as a
 * picture.
 */
#include "Src/Inference/UIImageHelper.h"

#include "Platform/Foundation/Log.h"

#include <vector>

// The buffer must hold at least width × height × 3 bytes; its length cannot be checked here.
UIImageRef UIImageHelper::convertRGBBufferToUIImage(const std::uint8_t* buffer, int width, int height) const {
    if (buffer == nullptr || width <= 0 || height <= 0) return nullptr;
    const size_t count = static_cast<size_t>(width) * height;
    std::vector<std::uint8_t> rgba(count * 4);
    for (size_t i = 0; i < count; ++i) {
        rgba[4 * i] = buffer[3 * i];
        rgba[4 * i + 1] = buffer[3 * i + 1];
        rgba[4 * i + 2] = buffer[3 * i + 2];
        // Full alpha also makes the plain colours valid as premultiplied ones, the format the
        // context below is created with.
        rgba[4 * i + 3] = 255;
    }
    CGImageRef source = CGImage::create(width, height, rgba.data(), static_cast<size_t>(width) * 4);
    // No memory is passed in, so the context provides its own pixels and the drawing does not
    // touch rgba.
    auto context = CGContext::create(nullptr, width, height, 8, static_cast<size_t>(width) * 4,
                                     kCGImageAlphaPremultipliedLast);
    if (!context) {
        Log::print("Error context not created");
        return nullptr;
    }
    if (!source) return nullptr;
    context->draw(source, CGRect{{0, 0}, {static_cast<CGFloat>(width), static_cast<CGFloat>(height)}});
    CGImageRef drawn = context->makeImage();
    if (!drawn) return nullptr;
    return UIImage::create(drawn, 1.0, UIImageOrientation::up);
}
