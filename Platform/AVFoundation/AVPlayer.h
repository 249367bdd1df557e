#pragma once
// Players drive their current item along the run loop's clock: while the rate is not 0 the
// item time advances with the clock, the frame in view is pushed to the player's layers,
// periodic observers are told, and the end of the item is posted and acted upon. While a window
// shows the player and the item's worker has not yet answered for the frame at the playhead since
// play, a seek or a new item (its decoder may still be loading), the time holds: the clock, the
// periodic observers and the end wait for that frame, so no video starts unseen.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/AVFoundation/AVPlayerItem.h"
#include "Platform/AVFoundation/CMTime.h"
#include "Platform/Dispatch/RunLoop.h"

class AVPlayerLayer;
class DispatchQueue;

enum class AVPlayerActionAtItemEnd { advance = 0, pause = 1, none = 2 };
enum class AVPlayerStatus { unknown = 0, readyToPlay = 1, failed = 2 };

// The registration of a periodic time observer; pass it to removeTimeObserver.
class AVTimeObserverToken {
public:
    virtual ~AVTimeObserverToken() = default;
};

class AVPlayer : public std::enable_shared_from_this<AVPlayer> {
public:
    using SeekCompletion = std::function<void(bool finished)>;

    AVPlayer();
    explicit AVPlayer(std::shared_ptr<AVPlayerItem> item);
    virtual ~AVPlayer();
    AVPlayer(const AVPlayer&) = delete;
    AVPlayer& operator=(const AVPlayer&) = delete;
    static std::shared_ptr<AVPlayer> playerWithPlayerItem(std::shared_ptr<AVPlayerItem> item) {
        return std::make_shared<AVPlayer>(std::move(item));
    }
    static std::shared_ptr<AVPlayer> playerWithURL(const URL& url) {
        return playerWithPlayerItem(AVPlayerItem::playerItemWithURL(url));
    }

    const std::shared_ptr<AVPlayerItem>& currentItem() const { return item_; }
    virtual void replaceCurrentItemWithPlayerItem(std::shared_ptr<AVPlayerItem> item);
    AVPlayerStatus status() const;
    std::optional<std::string> error() const { return std::nullopt; }

    void play() { setRate(1); }
    void pause() { setRate(0); }
    float rate() const { return rate_; }
    void setRate(float rate);
    // The current item's time; zero without an item.
    CMTime currentTime() const;

    // Zero tolerances seek exactly; the default tolerance snaps to the frame at that time.
    void seekToTime(const CMTime& time, SeekCompletion completion = {});
    void seekToTime(const CMTime& time, const CMTime& toleranceBefore, const CMTime& toleranceAfter,
                    SeekCompletion completion = {});

    AVPlayerActionAtItemEnd actionAtItemEnd = AVPlayerActionAtItemEnd::pause;
    float volume = 1;
    bool isMuted = false;
    bool preventsDisplaySleepDuringVideoPlayback = true;

    // The block runs on the queue at every interval of item time during playback, and
    // whenever the time jumps or the rate changes.
    std::shared_ptr<AVTimeObserverToken> addPeriodicTimeObserverForInterval(
        const CMTime& interval, std::shared_ptr<DispatchQueue> queue, std::function<void(CMTime)> block);
    void removeTimeObserver(const std::shared_ptr<AVTimeObserverToken>& token);
    std::size_t timeObserverCount() const { return observers_.size(); }

    // For items and layers (main thread).
    double secondsOf(const AVPlayerItem& item) const;
    void itemStatusDidChange(AVPlayerItem& item);
    void addLayer(const std::shared_ptr<AVPlayerLayer>& layer);
    void removeLayer(const AVPlayerLayer* layer);
    // A layer moved into or out of a window: frames are made only for layers in one.
    void layerWindowDidChange();
    // The item's worker made a frame asked for.
    void itemFrameWasMade(AVPlayerItem& item);

protected:
    // Makes the item current at the given anchor, keeping the rate (queue players).
    void makeCurrent(std::shared_ptr<AVPlayerItem> item);
    // What happens once an item has played to its end and its end was posted.
    virtual void itemDidReachEnd();
    void refresh(bool force);
    double now() const;
    bool ready() const;

private:
    struct TimeObserver;
    double liveSeconds() const;
    void freeze();
    // From now until the item answers for the frame at the playhead.
    void awaitFrame();
    // Holds or lets the time run as the wait for a frame and the layers' windows say.
    void updateHold();
    void reschedule();
    void step();
    void tellObservers(double seconds, bool all);
    void pushFrame(bool force);
    bool hasLayerInWindow() const;
    // The frame for now: the one at the playhead once made, else the last one made before it
    // (null: none yet); `index` is set to the index of the frame returned.
    CGImageRef frameForNow(int& index);

    std::shared_ptr<AVPlayerItem> item_;
    float rate_ = 0;
    double anchorClock_ = 0;
    bool awaitingFrame_ = false;
    // Kept rather than worked out on each read: a layer that goes away must not move the time.
    bool held_ = false;
    RunLoop::TimerID pending_ = 0;
    int shownIndex_ = -1;
    const AVPlayerItem* shownItem_ = nullptr;
    std::vector<std::shared_ptr<TimeObserver>> observers_;
    std::vector<std::weak_ptr<AVPlayerLayer>> layers_;
    std::shared_ptr<bool> alive_;
};
