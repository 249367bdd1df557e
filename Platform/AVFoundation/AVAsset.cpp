#include "Platform/AVFoundation/AVAsset.h"

const AVVideoInfo& AVAsset::videoInfo() const {
    std::call_once(loaded_, [this] {
        if (url_.isFileURL()) info_ = AVVideoDecoder::probe(url_.path());
    });
    return info_;
}

CMTime AVAsset::duration() const {
    const AVVideoInfo& info = videoInfo();
    if (!info.playable) return kCMTimeZero;
    return CMTimeMakeWithSeconds(info.seconds(), kAVAssetTimescale);
}

CGSize AVAsset::naturalSize() const {
    const AVVideoInfo& info = videoInfo();
    return {static_cast<CGFloat>(info.width), static_cast<CGFloat>(info.height)};
}

double AVAsset::nominalFrameRate() const { return videoInfo().frameRate; }

bool AVAsset::isPlayable() const { return videoInfo().playable; }
