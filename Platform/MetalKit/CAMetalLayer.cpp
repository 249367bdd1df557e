#include "Platform/MetalKit/CAMetalLayer.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Metal/MTLParallel.h"

CGImageRef CGImageFromMetalTexture(const MTLTexture& texture) {
    const std::size_t width = texture.width(), height = texture.height(), rowBytes = width * 4;
    if (texture.bytesPerPixel() != 4) return nullptr;
    const bool swap = texture.pixelFormat() == MTLPixelFormat::bgra8Unorm;
    std::vector<std::uint8_t> bytes(rowBytes * height);
    MTLParallel::forRows(0, static_cast<int>(height), 64, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* from = texture.row(static_cast<std::size_t>(y));
            std::uint8_t* to = bytes.data() + static_cast<std::size_t>(y) * rowBytes;
            if (!swap) {
                std::memcpy(to, from, rowBytes);
                continue;
            }
            // Whole pixels as little-endian words, red and blue exchanged: a loop the compiler vectorises.
            static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pixels are read as little-endian words");
            for (std::size_t x = 0; x < width; ++x) {
                std::uint32_t pixel;
                std::memcpy(&pixel, from + x * 4, 4);
                pixel = (pixel & 0xFF00FF00u) | ((pixel >> 16) & 0xFFu) | ((pixel & 0xFFu) << 16);
                std::memcpy(to + x * 4, &pixel, 4);
            }
        }
    });
    return CGImage::create(static_cast<int>(width), static_cast<int>(height), std::move(bytes));
}

namespace {
bool samePixels(const CGImageRef& a, const CGImageRef& b) {
    if (!a || !b) return a == b;
    if (a->width() != b->width() || a->height() != b->height()) return false;
    return std::memcmp(a->data(), b->data(), a->bytesPerRow() * static_cast<std::size_t>(a->height())) == 0;
}
}  // namespace

CGSize CAMetalLayer::drawableSize() const {
    if (hasExplicitSize_) return drawableSize_;
    return {bounds().size.width * contentsScale(), bounds().size.height * contentsScale()};
}

void CAMetalLayer::setDrawableSize(const CGSize& size) {
    drawableSize_ = size;
    hasExplicitSize_ = true;
}

std::shared_ptr<CAMetalDrawable> CAMetalLayer::nextDrawable() {
    const CGSize size = drawableSize();
    if (!device || !(size.width >= 1 && size.height >= 1)) return nullptr;
    auto descriptor = MTLTextureDescriptor::texture2DDescriptor(pixelFormat, static_cast<std::size_t>(size.width),
                                                                static_cast<std::size_t>(size.height), false);
    descriptor.usage = MTLTextureUsageRenderTarget | (framebufferOnly ? 0 : MTLTextureUsageShaderRead |
                                                                                MTLTextureUsageShaderWrite);
    auto texture = device->makeTexture(descriptor);
    if (!texture) return nullptr;
    std::weak_ptr<CALayer> weakLayer = weak_from_this();
    return std::make_shared<CAMetalDrawable>(texture, [weakLayer](const std::shared_ptr<MTLTexture>& presented) {
        auto image = CGImageFromMetalTexture(*presented);
        // Layers belong to the main thread; a drawable presented elsewhere hops there.
        auto apply = [weakLayer, image] {
            if (auto layer = std::static_pointer_cast<CAMetalLayer>(weakLayer.lock())) {
                // The same picture again is no change: the screen keeps what it shows.
                if (!samePixels(layer->contents(), image)) layer->setContents(image);
                ++layer->presentedCount_;
            }
        };
        if (isMainThread()) apply();
        else DispatchQueue::main()->async(apply);
    });
}
