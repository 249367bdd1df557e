#pragma once
// Reads the frames of one video file in order, seeking only when asked for a frame
// behind the last one read or far ahead of it. One decoder serves one item.

#include <memory>
#include <string>

#include "Platform/CoreGraphics/CGImage.h"

struct AVVideoInfo {
    bool playable = false;
    int frameCount = 0;
    double frameRate = 0;
    int width = 0;
    int height = 0;
    double seconds() const { return frameRate > 0 ? frameCount / frameRate : 0; }
};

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
