#pragma once
// Media assets: a video file by address. The description is read from the file's header the
// first time it is asked for, on any thread; a file whose header only the decoder understands is
// described when a player item loads it on a worker, and reads as not playable until then.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/AVFoundation/AVVideoInfo.h"
#include "Platform/AVFoundation/CMTime.h"
#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/Foundation/URL.h"

// Timescale of asset durations, as video files commonly carry.
constexpr CMTimeScale kAVAssetTimescale = 600;

class AVAsset : public std::enable_shared_from_this<AVAsset> {
public:
    explicit AVAsset(URL url) : url_(std::move(url)) {}
    virtual ~AVAsset() = default;
    static std::shared_ptr<AVAsset> assetWithURL(const URL& url) { return std::make_shared<AVAsset>(url); }

    const URL& url() const { return url_; }
    CMTime duration() const;
    CGSize naturalSize() const;
    double nominalFrameRate() const;
    bool isPlayable() const;

    // The description as far as it is known (thread-safe; never waits for the decoder).
    AVVideoInfo videoInfo() const;
    // Completes the description with the decoder when the header was not understood. The
    // decoder lives in a module loaded after launch and may wait for it: workers only.
    void loadDescription() const;

private:
    URL url_;
    mutable std::mutex lock_;
    mutable bool headerRead_ = false;
    mutable bool needsDecoder_ = false;
    mutable AVVideoInfo info_;
};

// Options are accepted as the platform takes them; none changes how a file is read here.
using AVURLAssetOptions = std::map<std::string, bool>;

class AVURLAsset : public AVAsset {
public:
    explicit AVURLAsset(URL url, AVURLAssetOptions options = {}) : AVAsset(std::move(url)), options_(std::move(options)) {}
    static std::shared_ptr<AVURLAsset> URLAssetWithURL(const URL& url, AVURLAssetOptions options = {}) {
        return std::make_shared<AVURLAsset>(url, std::move(options));
    }
    const AVURLAssetOptions& options() const { return options_; }

private:
    AVURLAssetOptions options_;
};
