#pragma once
// Frame outputs attached to a player item: a video output hands out the item's frame at a
// given item time as a 32-bit BGRA pixel buffer.

#include <map>
#include <memory>
#include <string>

#include "Platform/AVFoundation/CMTime.h"
#include "Platform/CoreVideo/CVPixelBuffer.h"

class AVPlayerItem;

inline const std::string kCVPixelBufferPixelFormatTypeKey = "PixelFormatType";
using AVPixelBufferAttributes = std::map<std::string, OSType>;

class AVPlayerItemOutput {
public:
    virtual ~AVPlayerItemOutput() = default;
    std::shared_ptr<AVPlayerItem> item() const { return item_.lock(); }
    void setItem(const std::weak_ptr<AVPlayerItem>& item) { item_ = item; }

private:
    std::weak_ptr<AVPlayerItem> item_;
};

class AVPlayerItemVideoOutput : public AVPlayerItemOutput {
public:
    // Only 32-bit BGRA is produced; another requested format yields no buffers.
    explicit AVPlayerItemVideoOutput(AVPixelBufferAttributes attributes = {});

    const AVPixelBufferAttributes& pixelBufferAttributes() const { return attributes_; }
    // True when the frame at that time is made and differs from the last one copied; a frame
    // not made yet is asked of the item's worker.
    bool hasNewPixelBufferForItemTime(const CMTime& itemTime) const;
    // The frame shown at itemTime; null without an item, before it is ready, for an invalid time
    // or while the frame is being made.
    CVPixelBufferRef copyPixelBufferForItemTime(const CMTime& itemTime, CMTime* itemTimeForDisplay = nullptr);

private:
    AVPixelBufferAttributes attributes_;
    int lastCopiedIndex_ = -1;
};
