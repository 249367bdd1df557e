/*
 * Loads an asset's description in the background, then has a serial worker make the video frames
 * asked for. Both jobs post their result back to the main queue, where a weak pointer is locked
 * first, so a result for an item released meanwhile is dropped. Frame requests do nothing until
 * loading has ended in the ready status. The player, when there is one, hears of both results
 * through itemStatusDidChange and itemFrameWasMade.
 */
#include "Platform/AVFoundation/AVPlayerItem.h"

#include <algorithm>
#include <cmath>

#include "Platform/AVFoundation/AVPlayer.h"
#include "Platform/AVFoundation/AVPlayerItemOutput.h"
#include "Platform/AVFoundation/AVVideoDecoder.h"
#include "Platform/Dispatch/DispatchQueue.h"

// Shared with the item's worker: the decoder is used on the worker only, the rest on the main
// thread only. One frame is asked for at a time; a later wish replaces an earlier one.
struct AVPlayerItem::Frames {
    std::shared_ptr<DispatchQueue> queue = DispatchQueue::serial("AVPlayerItem frames");
    std::unique_ptr<AVVideoDecoder> decoder;
    bool used = false;
    bool asking = false;
    int wanted = -1;
    // The index that `made` answers for. It is set even when the decoder returned null, so a frame
    // that cannot be read is not asked for over and over.
    int madeIndex = -1;
    CGImageRef made;
};

AVPlayerItem::AVPlayerItem(std::shared_ptr<AVAsset> asset)
    : asset_(std::move(asset)), frames_(std::make_shared<Frames>()) {}

AVPlayerItem::~AVPlayerItem() {
    // The decoder is closed on the worker that used it, after what it still has to make.
    if (!frames_->used) return;
    // The task holds its own reference to the shared state, which therefore outlives the item
    // until the decoder is closed.
    frames_->queue->async([frames = frames_] { frames->decoder.reset(); });
}

CMTime AVPlayerItem::duration() const {
    if (status_ != AVPlayerItemStatus::readyToPlay) return kCMTimeInvalid;
    return asset_->duration();
}

CMTime AVPlayerItem::currentTime() const {
    const double seconds = player_ ? player_->secondsOf(*this) : seconds_;
    // The timescale counts nanoseconds: 1.5 s becomes 1500000000 / 1000000000.
    return CMTimeMakeWithSeconds(seconds, 1000000000);
}

double AVPlayerItem::endSeconds() const {
    if (status_ != AVPlayerItemStatus::readyToPlay) return 0;
    const double whole = CMTimeGetSeconds(asset_->duration());
    const double forward = CMTimeGetSeconds(forwardPlaybackEndTime);
    // For a 10 s asset, a forward end of 4 s gives 4 and one of 25 s gives 10; an invalid or
    // negative one gives the full 10.
    return std::isfinite(forward) && forward >= 0 ? std::min(forward, whole) : whole;
}

void AVPlayerItem::addOutput(const std::shared_ptr<AVPlayerItemOutput>& output) {
    if (!output || std::find(outputs_.begin(), outputs_.end(), output) != outputs_.end()) return;
    output->setItem(weak_from_this());
    outputs_.push_back(output);
}

void AVPlayerItem::removeOutput(const std::shared_ptr<AVPlayerItemOutput>& output) {
    auto found = std::find(outputs_.begin(), outputs_.end(), output);
    if (found == outputs_.end()) return;
    (*found)->setItem({});
    outputs_.erase(found);
}

void AVPlayerItem::addObserver(const std::weak_ptr<NSKeyValueObserving>& observer, const std::string& keyPath,
                               unsigned options, void* context) {
    auto strong = observer.lock();
    if (!strong) return;
    // The plain address is kept for removeObserver, which compares it and never dereferences it,
    // so an observer already gone can still be removed.
    observations_.push_back({observer, strong.get(), keyPath, context});
    if (options & NSKeyValueObservingOptionInitial)
        strong->observeValueForKeyPath(keyPath, this, {{"new", static_cast<int>(status_)}}, context);
}

void AVPlayerItem::removeObserver(const void* observer, const std::string& keyPath, void* context) {
    // One registration per call, the most recent first, as the platform removes them.
    for (auto it = observations_.rbegin(); it != observations_.rend(); ++it) {
        if (it->identity == observer && it->keyPath == keyPath && it->context == context) {
            // base() points one past the element a reverse iterator stands for, so it is stepped
            // once first to erase the match itself.
            observations_.erase(std::next(it).base());
            return;
        }
    }
}

void AVPlayerItem::setPlayer(AVPlayer* player) { player_ = player; }

int AVPlayerItem::frameIndexAt(double seconds) const {
    const AVVideoInfo info = asset_->videoInfo();
    if (!(info.frameRate > 0) || !std::isfinite(seconds)) return 0;
    // The small addition absorbs rounding: a product of 2.9999999 that stands for the start of
    // frame 3 gives 3, not 2.
    const double frame = std::floor(std::max(seconds, 0.0) * info.frameRate + 1e-6);
    // Times past the end stay on the last frame: with 300 frames the index is at most 299, and
    // with none it is 0.
    return static_cast<int>(std::min(frame, static_cast<double>(std::max(info.frameCount - 1, 0))));
}

double AVPlayerItem::frameDuration() const {
    const double rate = asset_->nominalFrameRate();
    return rate > 0 ? 1.0 / rate : 0;
}

void AVPlayerItem::askForFrame(int index) {
    Frames& frames = *frames_;
    if (status_ != AVPlayerItemStatus::readyToPlay || index < 0) return;
    frames.wanted = index;
    // The wish is stored before this return, so frameWasMade can pick it up. Asking for 5, then
    // for 6 and 7 while 5 is being decoded, makes 5 and 7 and skips 6.
    if (frames.asking || frames.madeIndex == index) return;
    frames.asking = frames.used = true;
    // The item has to be owned by a shared_ptr, or this pointer is empty and the made frame never
    // arrives.
    std::weak_ptr<AVPlayerItem> weak = weak_from_this();
    frames.queue->async([frames = frames_, weak, index, path = asset_->url().path()] {
        if (!frames->decoder) frames->decoder = std::make_unique<AVVideoDecoder>(path);
        CGImageRef frame = frames->decoder->frame(index);
        DispatchQueue::main()->async([weak, index, frame] {
            if (auto self = weak.lock()) self->frameWasMade(index, frame);
        });
    });
}

void AVPlayerItem::frameWasMade(int index, CGImageRef frame) {
    Frames& frames = *frames_;
    frames.asking = false;
    frames.madeIndex = index;
    frames.made = std::move(frame);
    // `asking` has to be false by now, or this request would return without queueing any work. The
    // frame just made is still announced below, even when a later one is wanted.
    if (frames.wanted != index) askForFrame(frames.wanted);
    if (player_) player_->itemFrameWasMade(*this);
}

const CGImageRef& AVPlayerItem::madeFrame() const { return frames_->made; }

int AVPlayerItem::madeFrameIndex() const { return frames_->madeIndex; }

CGImageRef AVPlayerItem::frameAt(double seconds) {
    const int index = frameIndexAt(seconds);
    askForFrame(index);
    return frames_->madeIndex == index ? frames_->made : nullptr;
}

void AVPlayerItem::load() {
    // An item loads once: calls during the read or after it has ended return here, and a failed
    // item is not tried again.
    if (loading_ || status_ != AVPlayerItemStatus::unknown) return;
    loading_ = true;
    std::weak_ptr<AVPlayerItem> weak = weak_from_this();
    std::shared_ptr<AVAsset> asset = asset_;
    DispatchQueue::global(DispatchQoS::userInitiated)->async([weak, asset] {
        asset->loadDescription();
        DispatchQueue::main()->async([weak] {
            if (auto self = weak.lock()) self->finishLoading();
        });
    });
}

void AVPlayerItem::finishLoading() {
    loading_ = false;
    if (asset_->isPlayable()) {
        status_ = AVPlayerItemStatus::readyToPlay;
    } else {
        status_ = AVPlayerItemStatus::failed;
        error_ = "The file could not be opened as a video: " + asset_->url().absoluteString();
    }
    auto keep = shared_from_this();
    // Observers are told before the player, and both find the status and error already set.
    notifyStatus();
    if (player_) player_->itemStatusDidChange(*this);
}

void AVPlayerItem::notifyStatus() {
    // Observers may remove themselves while they are told.
    const auto observations = observations_;
    for (const auto& observation : observations) {
        if (observation.keyPath != "status") continue;
        // Since the loop walks a copy, an observer removed by an earlier one is still told if it
        // is alive.
        if (auto observer = observation.observer.lock())
            observer->observeValueForKeyPath("status", this, {{"new", static_cast<int>(status_)}}, observation.context);
    }
}
