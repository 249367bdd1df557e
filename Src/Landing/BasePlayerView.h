/*
 * Declares a view that is at once the screen element, the observer of its item and a small
 * transport interface. Callers set the outlets and flags, run one of the set-up methods, and then
 * drive playback through PlayerViewProtocol or the methods behind it. The private item, player and
 * output are replaced together by each set-up, while the layer may show a different player. Most
 * steps are virtual, so a subclass can change one of them and still be called from the base
 * class's sequence.
 */
#pragma once
// A reusable video view: plays one item through its own player in its own player layer,
// reports progress every millisecond of playback, covers the video with stills of the
// current frame while it is not ready or the application is inactive, and pauses or
// rewinds at the end of the item before telling its delegate.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/AVFoundation/AVPlayer.h"
#include "Platform/AVFoundation/AVPlayerItemOutput.h"
#include "Platform/AVFoundation/AVPlayerLayer.h"
#include "Platform/AVFoundation/NSKeyValueObserving.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UIView.h"
#include "Src/Landing/PlayerTimeLabel.h"
#include "Src/Landing/ViewControllerProtocol.h"

// Bare transport controls, for callers that need not know about views or items. The virtual
// destructor allows deletion through this type.
class PlayerViewProtocol {
public:
    virtual ~PlayerViewProtocol() = default;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void seekTime(const CMTime& time) = 0;
};

// Must be owned by a shared_ptr before set-up, since the callbacks are built from weak references
// made by self().
class BasePlayerView : public UIView, public NSKeyValueObserving, public PlayerViewProtocol {
public:
    BasePlayerView() : BasePlayerView(CGRect{}) {}
    explicit BasePlayerView(const CGRect& frame);
    ~BasePlayerView() override;

    // The static cast holds because the constructor installs an AVPlayerLayer as the backing
    // layer.
    std::shared_ptr<AVPlayerLayer> playerLayer() const { return std::static_pointer_cast<AVPlayerLayer>(layer()); }

    // Public state.
    std::shared_ptr<UIImageView> imgViewPlayerCurrentFrame;
    // Weak, so a screen that owns this view and is also its delegate does not form a cycle. Once
    // it is gone, its callbacks are skipped.
    std::weak_ptr<ViewControllerProtocol> viewCtrlDelegate;
    // Set by makePlayerActive and makePlayerDeactive; assigning it directly changes what the next
    // tap does but does not start or stop the player.
    bool isPlayerActive = false;
    // Hidden while active and shown while paused. Like the labels and bars below, it is owned
    // elsewhere and may be null.
    std::weak_ptr<UIButton> playButton;
    std::weak_ptr<PlayerTimeLabel> lblSeekTimeEnd;
    std::weak_ptr<PlayerTimeLabel> lblSeekTimeStart;
    std::weak_ptr<UIView> progressForgroundView;
    std::weak_ptr<UIView> progressBackgroundView;
    // True leaves the item on its last frame at the end; false rewinds it to the start.
    bool boolShouldPauseAtEnd = false;
    // Blocks taps only; playAction and the transport methods still work.
    bool boolDisableUserInteraction = false;
    // Read both when an item's observers are added and when they are removed, so set it before
    // set-up and keep it unchanged while an item is held. When true no status change arrives, and
    // readiness comes from the poll's timeout of about 3 s.
    bool boolIgnoreStatusObserver = false;
    // Only its presence counts: a value of any kind gives aspect-fill.
    std::optional<AVLayerVideoGravity> videoGravity;

    // Set-up.
    void awakeFromNib() override;
    virtual void addGesturesToView();
    virtual void registerNotification();
    virtual void setupWith(const std::shared_ptr<AVAsset>& asset, bool setPlayer);
    virtual void updatePlayerAndPlayerItemWithAsset(const std::shared_ptr<AVAsset>& asset,
                                                    std::shared_ptr<AVVideoComposition> videoComposition,
                                                    std::shared_ptr<AVAudioMix> audioMix, bool shouldSetPlayer);
    virtual void createPlayerWithURL(const URL& url, bool shouldSetPlayer);
    std::shared_ptr<AVPlayer> player() const;
    virtual void setPlayer(const std::shared_ptr<AVPlayer>& player);

    // Playback.
    void play() override { makePlayerActive(); }
    void pause() override { makePlayerDeactive(); }
    void stop() override;
    void seekTime(const CMTime& time) override;
    virtual void makePlayerActive();
    virtual void makePlayerDeactive();
    virtual void tapDetected();
    virtual void playAction(const std::shared_ptr<UIView>& sender);
    virtual void makePlayerActiveWhenPlayerItemReadyForPlay();
    virtual void seekTime(double seconds, double tolerance);
    CMTime getCurrentTime() const;
    void setPlayerVolume(double volume);
    const std::shared_ptr<AVPlayerItem>& getAVPlayerItem() const { return avPlayerItem_; }
    // Also called from a worker queue by the readiness poll. It turns true after the ready fade
    // has ended, not at the moment the status changes.
    bool getIsPLayerItemReadyForPlay() const { return isPLayerItemReadyForPlay_; }

    // Progress.
    virtual void timeController();
    virtual void removePlayerTimeObserver();
    virtual void setPlayerProgress(double currentSeconds);
    virtual void updateProgressWithCurrentTime(double current, double end);

    // Stills.
    UIImageRef getAVPlayerScreenshot();
    virtual void createCurrentPlayerSnapshot();
    virtual void setCurrentPlayerSnapshot(UIImageRef image);
    virtual void forceRemoveImgViewPlayerSnapshot();
    virtual void enableCurrenPlayerScreenShot(bool enable, bool animated);
    UIImageRef getPlayerThumb();
    virtual void updatePlayerThumbToTime(const CMTime& time);
    // Zero before the first snapshot, and invalid if one was taken without an item.
    CMTime getLastSnappedPlayerTime() const { return lastSnappedTimeOfPlayer_; }
    const std::shared_ptr<UIImageView>& snapshotView() const { return imgViewPlayerSnapshot_; }
    const UIImageRef& playerThumb() const { return imgPlayerThumb_; }

    // Overlay layer.
    virtual void addCalayer(const std::shared_ptr<CALayer>& overlay);
    virtual void removeCALayer();
    const std::shared_ptr<AVSynchronizedLayer>& synchronizedLayer() const { return synchronizedLayer_; }

    // Observers.
    virtual void addPlayerObserverForItem(const std::shared_ptr<AVPlayerItem>& item);
    virtual void removePlayerObserverForItem(const std::shared_ptr<AVPlayerItem>& item);
    void observeValueForKeyPath(const std::string& keyPath, const void* object, const NSKeyValueChange& change,
                                void* context) override;
    virtual void itemDidFinishPlaying();
    virtual void appWillResignActive();
    virtual void appDidBecomeActive();

    // Teardown.
    virtual void removeCurrentPlayerItemFromPlayer();
    virtual void clearMemoryAndRemoveFromSuperView();

private:
    // Shared handle to this view; needs an existing shared_ptr owner.
    std::shared_ptr<BasePlayerView> self();
    std::shared_ptr<ViewControllerProtocol> delegate() const { return viewCtrlDelegate.lock(); }
    void replaceItemAndPlayer(bool shouldSetPlayer, bool keepThumb);
    void finishSetUp(bool shouldSetPlayer);
    // The frame output's picture at that item time; none without an output or a frame.
    UIImageRef stillAt(const CMTime& time) const;
    void showSnapshot(const std::shared_ptr<UIView>& host);
    void setStillBackground(UIImageView& view) const;
    // Polls readiness on a worker every 0.01 s, at most 300 times, then reports whether it came.
    void pollReadiness(std::function<void(bool ready)> done);

    // The player that transport methods act on; the layer's own may differ.
    std::shared_ptr<AVPlayer> avPlayer_;
    std::shared_ptr<AVPlayerItem> avPlayerItem_;
    // Null for items made from a URL, which therefore yield no stills.
    std::shared_ptr<AVPlayerItemVideoOutput> avPlayerItemVideoOutput_;
    bool isProgressComponentsVisible_ = false;
    // Shared by the snapshot cover and the current-frame still, so taking either one replaces the
    // picture here.
    UIImageRef imgPlayerSnapshot_;
    // Atomic because the poll reads it on a worker queue while it is written elsewhere.
    std::atomic<bool> isPLayerItemReadyForPlay_{false};
    // Set under lock_ when the ready fade starts and cleared when the item is replaced.
    bool isAnimationBlockInitiated_ = false;
    std::shared_ptr<UIImageView> imgViewPlayerSnapshot_;
    std::shared_ptr<AVSynchronizedLayer> synchronizedLayer_;
    CMTime lastSnappedTimeOfPlayer_ = kCMTimeZero;
    // Filled by the first progress update that finds a frame; getPlayerThumb and
    // updatePlayerThumbToTime can replace it.
    UIImageRef imgPlayerThumb_;
    // Set and cleared together with observedPlayer_; a non-null token means an observer is
    // registered.
    std::shared_ptr<AVTimeObserverToken> idTimeObserver_;
    std::shared_ptr<AVPlayer> observedPlayer_;  // the player the time observer is registered on
    std::mutex lock_;
};
