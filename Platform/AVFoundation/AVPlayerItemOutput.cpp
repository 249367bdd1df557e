/*
 * Copies an item's decoded frames into new BGRA buffers on demand. A caller polls for a new frame
 * and then copies it; both calls go through the item's frameAt, so polling also requests a frame
 * that is not made yet. The copy remembers its frame index, which makes later polls within the
 * same frame answer false.
 */
#include "Platform/AVFoundation/AVPlayerItemOutput.h"

#include <cstring>

#include "Platform/AVFoundation/AVPlayerItem.h"

AVPlayerItemVideoOutput::AVPlayerItemVideoOutput(AVPixelBufferAttributes attributes)
    : attributes_(std::move(attributes)) {}

namespace {

bool producesBGRA(const AVPixelBufferAttributes& attributes) {
    auto found = attributes.find(kCVPixelBufferPixelFormatTypeKey);
    return found == attributes.end() || found->second == kCVPixelFormatType_32BGRA;
}

CVPixelBufferRef toPixelBuffer(const CGImage& image) {
    auto buffer = std::make_shared<CVPixelBuffer>(image.width(), image.height(), kCVPixelFormatType_32BGRA);
    for (int y = 0; y < image.height(); ++y) {
        const std::uint8_t* from = image.row(y);
        // The target row is found by the buffer's own stride, which need not be four times the
        // width.
        std::uint8_t* to = buffer->baseAddress() + buffer->bytesPerRow() * static_cast<std::size_t>(y);
        for (int x = 0; x < image.width(); ++x, from += 4, to += 4) {
            // Swaps red and blue: the bytes 10, 20, 30, 255 become 30, 20, 10, 255.
            to[0] = from[2], to[1] = from[1], to[2] = from[0], to[3] = from[3];
        }
    }
    return buffer;
}

}  // namespace

bool AVPlayerItemVideoOutput::hasNewPixelBufferForItemTime(const CMTime& itemTime) const {
    auto owner = item();
    if (!owner || !itemTime.isValid() || owner->status() != AVPlayerItemStatus::readyToPlay) return false;
    const double seconds = CMTimeGetSeconds(itemTime);
    return owner->frameAt(seconds) && owner->frameIndexAt(seconds) != lastCopiedIndex_;
}

CVPixelBufferRef AVPlayerItemVideoOutput::copyPixelBufferForItemTime(const CMTime& itemTime, CMTime* itemTimeForDisplay) {
    auto owner = item();
    if (!owner || !itemTime.isValid() || !producesBGRA(attributes_)) return nullptr;
    if (owner->status() != AVPlayerItemStatus::readyToPlay) return nullptr;
    const double seconds = CMTimeGetSeconds(itemTime);
    CGImageRef frame = owner->frameAt(seconds);
    if (!frame) return nullptr;
    // Recorded only once a frame is in hand, so an attempt that came too early does not mark it as
    // copied.
    lastCopiedIndex_ = owner->frameIndexAt(seconds);
    if (itemTimeForDisplay) *itemTimeForDisplay = itemTime;
    return toPixelBuffer(*frame);
}
