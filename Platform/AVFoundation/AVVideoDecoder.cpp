#include "Platform/AVFoundation/AVVideoDecoder.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <algorithm>
#include <cstdint>
#include <vector>

struct AVVideoDecoder::Capture {
    cv::VideoCapture video;
};

namespace {

// Reading forward this far is cheaper than seeking back to a key frame.
constexpr int kMaxReadAhead = 12;

AVVideoInfo describe(cv::VideoCapture& video) {
    AVVideoInfo info;
    if (!video.isOpened()) return info;
    info.frameCount = static_cast<int>(video.get(cv::CAP_PROP_FRAME_COUNT));
    info.frameRate = video.get(cv::CAP_PROP_FPS);
    info.width = static_cast<int>(video.get(cv::CAP_PROP_FRAME_WIDTH));
    info.height = static_cast<int>(video.get(cv::CAP_PROP_FRAME_HEIGHT));
    info.playable = info.frameCount > 0 && info.frameRate > 0 && info.width > 0 && info.height > 0;
    return info;
}

// Converted straight into the picture's own pixels: no copy on the way to the layer.
CGImageRef toImage(const cv::Mat& bgr) {
    std::vector<std::uint8_t> pixels(bgr.total() * 4);
    cv::Mat rgba(bgr.rows, bgr.cols, CV_8UC4, pixels.data());
    cv::cvtColor(bgr, rgba, cv::COLOR_BGR2RGBA);
    return CGImage::create(bgr.cols, bgr.rows, std::move(pixels));
}

}  // namespace

AVVideoDecoder::AVVideoDecoder(const std::string& path) : capture_(std::make_unique<Capture>()) {
    capture_->video.open(path, cv::CAP_FFMPEG);
    info_ = describe(capture_->video);
}

AVVideoDecoder::~AVVideoDecoder() = default;

AVVideoInfo AVVideoDecoder::probe(const std::string& path) {
    cv::VideoCapture video(path, cv::CAP_FFMPEG);
    return describe(video);
}

CGImageRef AVVideoDecoder::frame(int index) {
    if (!info_.playable) return nullptr;
    index = std::clamp(index, 0, info_.frameCount - 1);
    if (index == lastIndex_) return last_;
    if (index < lastIndex_ || index > lastIndex_ + kMaxReadAhead) {
        capture_->video.set(cv::CAP_PROP_POS_FRAMES, index);
        lastIndex_ = index - 1;
    }
    cv::Mat bgr;
    while (lastIndex_ < index) {
        if (!capture_->video.read(bgr) || bgr.empty()) {
            // Containers may announce a frame or two more than they hold: keep the last one.
            if (last_) lastIndex_ = index;
            return last_;
        }
        ++lastIndex_;
    }
    last_ = toImage(bgr);
    return last_;
}
