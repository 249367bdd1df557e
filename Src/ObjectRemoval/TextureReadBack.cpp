/*
 * Turns a BGRA texture into an RGBA picture using buffers filled ahead of time. read takes a spare
 * of the exact size or allocates one, converts the rows in parallel, gives the buffer away to the
 * picture and asks prepare for a replacement. prepare also sets how many spares to keep, so
 * without an earlier call to it read orders none. The caller and the worker jobs share the spares
 * under one lock.
 */
#include "Src/ObjectRemoval/TextureReadBack.h"

#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Metal/MTLParallel.h"
#include "Platform/Metal/MTLTexture.h"

#include <algorithm>
#include <cstring>

UIImageRef TextureReadBack::read(const MTLTexture& texture) {
    if (texture.pixelFormat() != MTLPixelFormat::bgra8Unorm) fatalError("TextureReadBack: not a bgra8Unorm texture");
    const int width = static_cast<int>(texture.width()), height = static_cast<int>(texture.height());
    if (width <= 0 || height <= 0) fatalError("TextureReadBack: empty texture");
    const std::size_t rowBytes = std::size_t(width) * 4;
    std::vector<std::uint8_t> bytes = take(rowBytes * std::size_t(height));
    std::uint8_t* out = bytes.data();
    // B, G, R, A words to R, G, B, A: red and blue change places.
    MTLParallel::forRows(0, height, std::max(1, (1 << 17) / width), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* from = texture.row(std::size_t(y));
            std::uint8_t* to = out + std::size_t(y) * rowBytes;
            for (int x = 0; x < width; ++x) {
                std::uint32_t pixel;
                std::memcpy(&pixel, from + x * 4, 4);
                // On a little-endian machine, bytes 11 22 33 44 (hex) load as 0x44332211 and
                // become 0x44112233, stored as 33 22 11 44; green and alpha stay put.
                pixel = (pixel & 0xFF00FF00u) | ((pixel >> 16) & 0xFFu) | ((pixel & 0xFFu) << 16);
                std::memcpy(to + x * 4, &pixel, 4);
            }
        }
    });
    auto picture = std::make_shared<CGImage>(width, height, std::move(bytes));
    prepare(std::size_t(width), std::size_t(height), wanted_);
    return UIImage::create(picture, 1, UIImageOrientation::up);
}

std::vector<std::uint8_t> TextureReadBack::take(std::size_t bytes) {
    {
        // The lock ends with this block, so the fallback allocation below runs without holding it.
        std::lock_guard<std::mutex> guard(spares_->lock);
        auto& ready = spares_->ready;
        auto match = std::find_if(ready.begin(), ready.end(), [bytes](const auto& b) { return b.size() == bytes; });
        if (match != ready.end()) {
            std::vector<std::uint8_t> found = std::move(*match);
            ready.erase(match);
            return found;
        }
    }
    return std::vector<std::uint8_t>(bytes);
}

void TextureReadBack::prepare(std::size_t width, std::size_t height, std::size_t count) {
    wanted_ = count;
    const std::size_t bytes = width * height * 4;
    // Jobs capture this shared pointer rather than the reader, which may be destroyed before they
    // run.
    auto spares = spares_;
    std::lock_guard<std::mutex> guard(spares->lock);
    // Buffers of another size belong to a picture that is gone.
    auto& ready = spares->ready;
    ready.erase(std::remove_if(ready.begin(), ready.end(), [bytes](const auto& b) { return b.size() != bytes; }),
                ready.end());
    // Jobs still running count as well: with a count of 2, one ready and one pending, nothing more
    // is queued.
    for (std::size_t have = ready.size() + spares->pending; have < count; ++have) {
        ++spares->pending;
        DispatchQueue::global(DispatchQoS::utility)->async([spares, bytes] {
            std::vector<std::uint8_t> buffer(bytes);  // zero-filled: every page is touched here
            std::lock_guard<std::mutex> done(spares->lock);
            --spares->pending;
            spares->ready.push_back(std::move(buffer));
        });
    }
}
