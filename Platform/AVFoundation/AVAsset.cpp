/*
 * Answers questions about a video file from one cached description, guarded by a mutex. videoInfo
 * fills it from the file header once, and loadDescription replaces it with the decoder's answer
 * when the header was not enough.
 */
#include "Platform/AVFoundation/AVAsset.h"

#include "Platform/AVFoundation/AVMovieHeader.h"
#include "Platform/AVFoundation/AVVideoDecoder.h"

AVVideoInfo AVAsset::videoInfo() const {
    std::lock_guard<std::mutex> guard(lock_);
    if (!headerRead_) {
        // Set before the read, so a failed header is not read again on later calls.
        headerRead_ = true;
        // Other containers are left to the decoder, off the main thread.
        const auto header = url_.isFileURL() ? AVMovieHeader::read(url_.path()) : std::nullopt;
        needsDecoder_ = url_.isFileURL() && !header;
        if (header) info_ = *header;
    }
    return info_;
}

void AVAsset::loadDescription() const {
    // Settles needsDecoder_ before it is tested below.
    videoInfo();
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!needsDecoder_) return;
    }
    // Probed with the lock released, so videoInfo callers are not kept waiting.
    const AVVideoInfo info = AVVideoDecoder::probe(url_.path());
    std::lock_guard<std::mutex> guard(lock_);
    needsDecoder_ = false;
    info_ = info;
}

CMTime AVAsset::duration() const {
    const AVVideoInfo info = videoInfo();
    if (!info.playable) return kCMTimeZero;
    return CMTimeMakeWithSeconds(info.seconds(), kAVAssetTimescale);
}

CGSize AVAsset::naturalSize() const {
    const AVVideoInfo info = videoInfo();
    return {static_cast<CGFloat>(info.width), static_cast<CGFloat>(info.height)};
}

double AVAsset::nominalFrameRate() const { return videoInfo().frameRate; }

bool AVAsset::isPlayable() const { return videoInfo().playable; }
