#pragma once
// Reads the frames of one video file in order, seeking only when asked for a frame
// behind the last one read or far ahead of it. One decoder serves one item.

#include <memory>
#include <string>

#include "Platform/AVFoundation/AVVideoInfo.h"
#include "Platform/CoreGraphics/CGImage.h"

class AVVideoDecoder {
public:
    explicit AVVideoDecoder(const std::string& path);
    ~AVVideoDecoder();
    AVVideoDecoder(const AVVideoDecoder&) = delete;
    AVVideoDecoder& operator=(const AVVideoDecoder&) = delete;

    // Opens the file only to read its description.
    static AVVideoInfo probe(const std::string& path);

    const AVVideoInfo& info() const { return info_; }
    // The frame shown at that index (clamped to the last one); null when unreadable.
    CGImageRef frame(int index);

private:
    struct Capture;
    std::unique_ptr<Capture> capture_;
    AVVideoInfo info_;
    int lastIndex_ = -1;
    CGImageRef last_;
};
