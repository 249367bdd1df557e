#pragma once
// One playback of an asset: its status, its playhead, its frame outputs and its status
// observers. The status turns ready (or failed) once a worker has read the file's description.
// Frames are made on a worker of the item's own: the decoder lives in a module loaded after
// launch, and neither it nor a frame's decoding may hold up the main thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/AVFoundation/AVAsset.h"
#include "Platform/AVFoundation/CMTime.h"
#include "Platform/AVFoundation/NSKeyValueObserving.h"
#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/Foundation/NotificationCenter.h"

class AVPlayer;
class AVPlayerItemOutput;

enum class AVPlayerItemStatus { unknown = 0, readyToPlay = 1, failed = 2 };

inline const NotificationName AVPlayerItemDidPlayToEndTimeNotification = "AVPlayerItemDidPlayToEndTimeNotification";

// Compositions and mixes are carried for callers; frames are shown as decoded.
class AVVideoComposition {};
class AVAudioMix {};

class AVPlayerItem : public std::enable_shared_from_this<AVPlayerItem> {
public:
    explicit AVPlayerItem(std::shared_ptr<AVAsset> asset);
    ~AVPlayerItem();
    static std::shared_ptr<AVPlayerItem> playerItemWithAsset(std::shared_ptr<AVAsset> asset) {
        return std::make_shared<AVPlayerItem>(std::move(asset));
    }
    static std::shared_ptr<AVPlayerItem> playerItemWithURL(const URL& url) {
        return std::make_shared<AVPlayerItem>(AVAsset::assetWithURL(url));
    }

    const std::shared_ptr<AVAsset>& asset() const { return asset_; }
    AVPlayerItemStatus status() const { return status_; }
    std::optional<std::string> error() const { return error_; }
    // Invalid until the item is ready.
    CMTime duration() const;
    CMTime currentTime() const;
    // Where playback of this item ends when valid, instead of its duration.
    CMTime forwardPlaybackEndTime = kCMTimeInvalid;

    std::shared_ptr<AVVideoComposition> videoComposition;
    std::shared_ptr<AVAudioMix> audioMix;

    void addOutput(const std::shared_ptr<AVPlayerItemOutput>& output);
    void removeOutput(const std::shared_ptr<AVPlayerItemOutput>& output);
    const std::vector<std::shared_ptr<AVPlayerItemOutput>>& outputs() const { return outputs_; }

    // Observes "status"; the observer is held weakly.
    void addObserver(const std::weak_ptr<NSKeyValueObserving>& observer, const std::string& keyPath,
                     unsigned options, void* context);
    void removeObserver(const void* observer, const std::string& keyPath, void* context);
    std::size_t observationCount() const { return observations_.size(); }

    // For players and outputs (main thread).
    double endSeconds() const;
    double storedSeconds() const { return seconds_; }
    void setStoredSeconds(double seconds) { seconds_ = seconds; }
    AVPlayer* player() const { return player_; }
    void setPlayer(AVPlayer* player);
    // Asks the worker for the frame at that index; the player is told when it is made.
    void askForFrame(int index);
    // The last frame made (null: none yet, or the file cannot be read) and its index (-1: none).
    const CGImageRef& madeFrame() const;
    int madeFrameIndex() const;
    // The frame at that time once made; until then it is asked for and null is returned.
    CGImageRef frameAt(double seconds);
    int frameIndexAt(double seconds) const;
    double frameDuration() const;
    // Reads the description on a worker, then turns ready or failed on the main queue.
    void load();

private:
    struct Observation {
        std::weak_ptr<NSKeyValueObserving> observer;
        const void* identity;
        std::string keyPath;
        void* context;
    };
    struct Frames;
    void finishLoading();
    void notifyStatus();
    void frameWasMade(int index, CGImageRef frame);

    std::shared_ptr<AVAsset> asset_;
    AVPlayerItemStatus status_ = AVPlayerItemStatus::unknown;
    std::optional<std::string> error_;
    bool loading_ = false;
    double seconds_ = 0;
    AVPlayer* player_ = nullptr;  // cleared by the player when it lets the item go
    std::vector<std::shared_ptr<AVPlayerItemOutput>> outputs_;
    std::vector<Observation> observations_;
    std::shared_ptr<Frames> frames_;
};
