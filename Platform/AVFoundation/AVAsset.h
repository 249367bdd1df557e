#pragma once
// Media assets: a video file by address. The description is read from the file the first
// time it is asked for (and by players, on a worker, before an item becomes ready).

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/AVFoundation/AVVideoDecoder.h"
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

    // The description read from the file (once; thread-safe).
    const AVVideoInfo& videoInfo() const;

private:
    URL url_;
    mutable std::once_flag loaded_;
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
