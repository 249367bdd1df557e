/*
 * Plays one media item in a layer-backed view: a set-up method drops the former item and builds a
 * new item and player, then finishSetUp ties them to the observers, the play button and the
 * progress bar. After that, the periodic time observer feeds setPlayerProgress, a status change to
 * ready fades out the snapshot, and the end notification pauses playback. Readiness is one shared
 * flag, polled from a worker queue, while the outcome of a poll is handled on the main queue.
 * Observers belong to a particular item or player, so they are taken off before that object is let
 * go.
 */
#include "Src/Landing/BasePlayerView.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "Platform/CoreGraphics/CGBitmapInfo.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UITapGestureRecognizer.h"

namespace {

// Tells this view's status observations apart from any other.
int statusObservationContext = 0;
// With the interval below this bounds a wait at 300 hops of 0.01 s, so about 3 s plus scheduling
// delay.
constexpr int kReadinessPolls = 300;
constexpr double kReadinessPollInterval = 0.01;
// A time scale of 10^9 stores seconds as whole nanoseconds: 1.5 s becomes 1500000000 / 1000000000.
constexpr CMTimeScale kNanoseconds = 1000000000;

// The format must take exactly one double. Text beyond 95 characters is cut, since snprintf keeps
// the last byte for the terminator.
std::string formatted(const char* format, double value) {
    char text[96];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Truncates toward zero into 32 bits; values that do not fit (or are not numbers) read as 0.
std::int32_t truncatedSeconds(double seconds) {
    // The bounds are tested before the cast because casting an unrepresentable double to an
    // integer is undefined. The lower bound is one below the 32-bit minimum, as -2147483648.5
    // still truncates to a value that fits; 12.9 gives 12.
    if (!std::isfinite(seconds) || seconds >= 2147483648.0 || seconds <= -2147483649.0) return 0;
    return static_cast<std::int32_t>(seconds);
}

// Invalid and indefinite times convert to NaN seconds; this turns them into 0 for logs and for the
// duration.
double finiteOrZero(double seconds) { return std::isfinite(seconds) ? seconds : 0; }

// One pass of the readiness poll: timed hops on the run loop's clock instead of a sleeping worker.
void pollReadinessPass(const std::weak_ptr<BasePlayerView>& weak, const std::function<void(bool)>& done, int passes) {
    // The view is held only while its flag is read. If it is gone, the poll ends here and done is
    // never called.
    auto view = weak.lock();
    if (!view) return;
    const bool ready = view->getIsPLayerItemReadyForPlay();
    // Dropped before the next hop is queued, so a waiting poll does not keep the view alive.
    view.reset();
    // Pass numbers start at 0, so the flag is read at passes 0 to 300 and the last read decides
    // the result. The answer goes to the main queue because the callbacks touch views.
    if (ready || passes >= kReadinessPolls) {
        DispatchQueue::main()->async([done, ready] { done(ready); });
        return;
    }
    DispatchQueue::global(DispatchQoS::userInteractive)->asyncAfter(kReadinessPollInterval, [weak, done, passes] {
        pollReadinessPass(weak, done, passes + 1);
    });
}

}  // namespace

// The player layer is handed over as the backing layer, which is what makes the cast in
// playerLayer valid.
BasePlayerView::BasePlayerView(const CGRect& frame) : UIView(frame, std::make_shared<AVPlayerLayer>()) {}

BasePlayerView::~BasePlayerView() {
    // Raw this is used throughout, because self() cannot produce a shared pointer once destruction
    // has begun. Teardown methods that already reset the item or the token make the matching step
    // here a no-op.
    if (avPlayerItem_) {
        NotificationCenter::defaultCenter().removeObserver(this, AVPlayerItemDidPlayToEndTimeNotification,
                                                           avPlayerItem_.get());
        if (!boolIgnoreStatusObserver)
            avPlayerItem_->removeObserver(static_cast<NSKeyValueObserving*>(this), "status", &statusObservationContext);
    }
    NotificationCenter::defaultCenter().removeObserver(this);
    // The token goes back to the player that issued it, which may differ from avPlayer_.
    if (observedPlayer_ && idTimeObserver_) observedPlayer_->removeTimeObserver(idTimeObserver_);
    Log::print("Dealloc -> BasePlayerView");
}

std::shared_ptr<BasePlayerView> BasePlayerView::self() {
    // Throws std::bad_weak_ptr unless a shared_ptr already owns the view, so nothing that calls it
    // may run from the constructor.
    return std::static_pointer_cast<BasePlayerView>(shared_from_this());
}

// MARK: set-up

void BasePlayerView::awakeFromNib() {
    // Gestures and notifications are hooked up here instead of in the constructor because both
    // need self().
    UIView::awakeFromNib();
    addGesturesToView();
    registerNotification();
    lastSnappedTimeOfPlayer_ = kCMTimeZero;
}

void BasePlayerView::addGesturesToView() {
    // The recognizer is owned by the view, so a strong capture would form a cycle and the view
    // would never be freed.
    std::weak_ptr<BasePlayerView> weak = self();
    addGestureRecognizer(std::make_shared<UITapGestureRecognizer>([weak](UIGestureRecognizer&) {
        if (auto view = weak.lock()) view->tapDetected();
    }));
}

void BasePlayerView::registerNotification() {
    std::weak_ptr<BasePlayerView> weak = self();
    auto& center = NotificationCenter::defaultCenter();
    // Cast from a BasePlayerView pointer, so the address equals the this that the destructor
    // passes to take the observers off.
    const std::weak_ptr<void> observer = std::static_pointer_cast<void>(self());
    center.addObserver(observer, [weak](const Notification&) { if (auto view = weak.lock()) view->appWillResignActive(); },
                       UIApplicationWillResignActiveNotification);
    center.addObserver(observer, [weak](const Notification&) { if (auto view = weak.lock()) view->appDidBecomeActive(); },
                       UIApplicationDidBecomeActiveNotification);
    isPLayerItemReadyForPlay_ = false;
}

void BasePlayerView::setupWith(const std::shared_ptr<AVAsset>& asset, bool setPlayer) {
    // A plain asset plays with no video composition and no audio mix.
    updatePlayerAndPlayerItemWithAsset(asset, nullptr, nullptr, setPlayer);
}

void BasePlayerView::replaceItemAndPlayer(bool shouldSetPlayer, bool keepThumb) {
    // Without shouldSetPlayer the old player and its time observer stay until the caller assigns a
    // new player and timeController moves the observer over.
    if (shouldSetPlayer) {
        removePlayerTimeObserver();
        avPlayer_.reset();
    }
    // Observers and output come off while the item is still held; after the reset below there
    // would be nothing left to remove them from.
    removePlayerObserverForItem(avPlayerItem_);
    if (avPlayerItem_ && avPlayerItemVideoOutput_) avPlayerItem_->removeOutput(avPlayerItemVideoOutput_);
    isPLayerItemReadyForPlay_ = false;
    // Lets the next item run its own ready fade, which happens once per item.
    isAnimationBlockInitiated_ = false;
    avPlayerItem_.reset();
    avPlayerItemVideoOutput_.reset();
    // An empty thumb makes setPlayerProgress take a new one, so clearing it here asks for a still
    // of the new item.
    if (!keepThumb) imgPlayerThumb_.reset();
}

// The new item starts paused at its start, observed, with its progress and snapshot time-out.
void BasePlayerView::finishSetUp(bool shouldSetPlayer) {
    // Needs avPlayerItem_ and avPlayer_ to be assigned already. When shouldSetPlayer is false the
    // new player is prepared and observed, but the layer goes on showing the one it had.
    addPlayerObserverForItem(avPlayerItem_);
    if (shouldSetPlayer) setPlayer(avPlayer_);
    makePlayerDeactive();
    timeController();
    // Starts the wait that removes a leftover snapshot if the item does not become ready in time.
    forceRemoveImgViewPlayerSnapshot();
    setPlayerProgress(0);
}

void BasePlayerView::updatePlayerAndPlayerItemWithAsset(const std::shared_ptr<AVAsset>& asset,
                                                        std::shared_ptr<AVVideoComposition> videoComposition,
                                                        std::shared_ptr<AVAudioMix> audioMix, bool shouldSetPlayer) {
    // Comes first because it works on the old item and output, which the assignments below
    // overwrite.
    replaceItemAndPlayer(shouldSetPlayer, false);
    avPlayerItem_ = AVPlayerItem::playerItemWithAsset(asset);
    avPlayerItem_->videoComposition = std::move(videoComposition);
    avPlayerItem_->audioMix = std::move(audioMix);
    // 32-bit BGRA matches the bitmap flags in stillAt; changing one without the other would mix up
    // the colour channels of stills.
    avPlayerItemVideoOutput_ = std::make_shared<AVPlayerItemVideoOutput>(
        AVPixelBufferAttributes{{kCVPixelBufferPixelFormatTypeKey, kCVPixelFormatType_32BGRA}});
    avPlayerItem_->addOutput(avPlayerItemVideoOutput_);
    avPlayer_ = AVPlayer::playerWithPlayerItem(avPlayerItem_);
    finishSetUp(shouldSetPlayer);
    // This setting lives on the player, and each set-up makes a new one, so it has to be applied
    // again.
    avPlayer_->preventsDisplaySleepDuringVideoPlayback = false;
}

void BasePlayerView::createPlayerWithURL(const URL& url, bool shouldSetPlayer) {
    // The thumb is kept because this path adds no video output: stillAt then returns null, so a
    // cleared thumb could not be taken again.
    replaceItemAndPlayer(shouldSetPlayer, true);
    avPlayerItem_ = AVPlayerItem::playerItemWithURL(url);
    avPlayer_ = AVPlayer::playerWithPlayerItem(avPlayerItem_);
    avPlayer_->seekToTime(kCMTimeZero);
    finishSetUp(shouldSetPlayer);
}

// Asks the layer, not avPlayer_. The two differ after a set-up with shouldSetPlayer false.
std::shared_ptr<AVPlayer> BasePlayerView::player() const { return playerLayer()->player(); }

// Changes only what the layer shows; play, pause and seek go on using avPlayer_. Null empties the
// layer.
void BasePlayerView::setPlayer(const std::shared_ptr<AVPlayer>& player) {
    auto backing = playerLayer();
    backing->setPlayer(player);
    backing->shouldRasterize = true;
    // The default raster scale is 1, which would blur the rasterized layer on a high-density
    // screen.
    backing->rasterizationScale = UIScreen::main()->scale();
    // Every gravity the view is given shows the video aspect-filled; none keeps the layer's own.
    if (videoGravity) backing->setVideoGravity(AVLayerVideoGravityResizeAspectFill);
}

// MARK: playback

void BasePlayerView::makePlayerActive() {
    // The button is a weak reference and may be missing. The active flag is set even without a
    // player, so it records the requested state and not actual playback.
    if (auto button = playButton.lock()) button->setHidden(true);
    if (avPlayer_) avPlayer_->play();
    isPlayerActive = true;
    Log::print(formatted("Player Seek Time (play) %f", finiteOrZero(CMTimeGetSeconds(getCurrentTime()))));
}

void BasePlayerView::makePlayerDeactive() {
    if (auto button = playButton.lock()) button->setHidden(false);
    if (avPlayer_) avPlayer_->pause();
    isPlayerActive = false;
    // Without a player the current time is invalid, which converts to NaN and is logged as 0.
    Log::print(formatted("Player Seek Time (Pause) %f", finiteOrZero(CMTimeGetSeconds(getCurrentTime()))));
}

void BasePlayerView::stop() {
    makePlayerDeactive();
    // Zero tolerance on both sides lands exactly on the start instead of on a nearby frame.
    if (avPlayer_) avPlayer_->seekToTime(kCMTimeZero, kCMTimeZero, kCMTimeZero);
}

void BasePlayerView::seekTime(const CMTime& time) {
    // Uses the player's default tolerance, so it may settle near the requested time in return for
    // speed.
    if (avPlayer_) avPlayer_->seekToTime(time);
}

void BasePlayerView::seekTime(double seconds, double tolerance) {
    if (!avPlayer_) return;
    // The same margin applies before and after the target: 5 s with a tolerance of 0.5 may land
    // anywhere from 4.5 to 5.5 s, and 0 asks for the exact time.
    const CMTime margin = CMTimeMakeWithSeconds(tolerance, kNanoseconds);
    avPlayer_->seekToTime(CMTimeMakeWithSeconds(seconds, kNanoseconds), margin, margin);
}

void BasePlayerView::tapDetected() {
    if (!boolDisableUserInteraction) playAction(nullptr);
}

void BasePlayerView::playAction(const std::shared_ptr<UIView>&) {
    // Toggles on the view's own flag, so a player that is still buffering counts as active and the
    // next tap pauses it.
    if (isPlayerActive) makePlayerDeactive();
    else makePlayerActive();
}

void BasePlayerView::pollReadiness(std::function<void(bool ready)> done) {
    // The first read happens on the worker queue, so done is never called before this method
    // returns to a caller on the main queue.
    DispatchQueue::global(DispatchQoS::userInteractive)->async([weak = std::weak_ptr<BasePlayerView>(self()), done] {
        pollReadinessPass(weak, done, 0);
    });
}

void BasePlayerView::makePlayerActiveWhenPlayerItemReadyForPlay() {
    std::weak_ptr<BasePlayerView> weak = self();
    // The result is ignored on purpose of the flow: playback starts once the item is ready or when
    // the wait runs out, whichever comes first.
    pollReadiness([weak](bool) {
        auto view = weak.lock();
        if (!view) return;
        if (view->imgViewPlayerSnapshot_) view->imgViewPlayerSnapshot_->removeFromSuperview();
        // After a timeout the flag is still false; setting it lets other running polls end at
        // their next read.
        view->isPLayerItemReadyForPlay_ = true;
        view->makePlayerActive();
    });
}

CMTime BasePlayerView::getCurrentTime() const { return avPlayer_ ? avPlayer_->currentTime() : kCMTimeInvalid; }

void BasePlayerView::setPlayerVolume(double volume) {
    if (avPlayer_) avPlayer_->volume = static_cast<float>(volume);
}

// MARK: progress

void BasePlayerView::timeController() {
    // Removing the former observer first keeps a repeated call from leaving two of them reporting
    // progress.
    removePlayerTimeObserver();
    if (!avPlayer_) return;
    // The player keeps this block and the view keeps the player, so a strong capture would be a
    // cycle.
    std::weak_ptr<BasePlayerView> weak = self();
    const double interval = static_cast<double>(0.001f);
    idTimeObserver_ = avPlayer_->addPeriodicTimeObserverForInterval(
        CMTimeMakeWithSeconds(interval, kNanoseconds), DispatchQueue::main(), [weak](CMTime time) {
            if (auto view = weak.lock()) view->setPlayerProgress(CMTimeGetSeconds(time));
        });
    // Remembered because AVFoundation requires a token to be removed from the player that created
    // it, and avPlayer_ may be replaced before then.
    observedPlayer_ = avPlayer_;
}

void BasePlayerView::removePlayerTimeObserver() {
    if (!idTimeObserver_) return;
    if (observedPlayer_) observedPlayer_->removeTimeObserver(idTimeObserver_);
    idTimeObserver_.reset();
    observedPlayer_.reset();
}

void BasePlayerView::setPlayerProgress(double currentSeconds) {
    double end = 0;
    // The duration is indefinite until it is loaded, and 0 stands for that here.
    if (avPlayer_ && avPlayer_->currentItem()) end = finiteOrZero(CMTimeGetSeconds(avPlayer_->currentItem()->duration()));
    updateProgressWithCurrentTime(currentSeconds, end);
    // A null still leaves the thumb empty, so later progress calls try again until a frame is
    // available.
    if (!imgPlayerThumb_) {
        imgPlayerThumb_ = getAVPlayerScreenshot();
        Log::print("updatePlayerThumb  Updated");
    }
}

void BasePlayerView::updateProgressWithCurrentTime(double current, double end) {
    // These views are weak and optional; each is checked on its own, so a missing one does not
    // stop the rest.
    auto start = lblSeekTimeStart.lock();
    auto finish = lblSeekTimeEnd.lock();
    auto filled = progressForgroundView.lock();
    auto track = progressBackgroundView.lock();
    // The progress views are revealed on the first update only, so opacity changed elsewhere
    // afterwards is left alone.
    if (!isProgressComponentsVisible_) {
        for (UIView* view : {static_cast<UIView*>(start.get()), static_cast<UIView*>(finish.get()), filled.get(), track.get()})
            if (view) view->layer()->setOpacity(1.0f);
        isProgressComponentsVisible_ = true;
    }
    if (start) start->updateTimeLabel(truncatedSeconds(current));
    if (finish) finish->updateTimeLabel(truncatedSeconds(end));
    // Equals current / end as a percentage. At 3 s of 12 s it is 100 - 9 * 100 / 12 = 25, so a
    // track 200 wide is filled to 50.
    const double percent = 100 - (end - current) * 100 / end;
    const double width = (track ? track->frame().size.width : 0) * percent / 100;
    // An end of 0 gives no share of the bar: it keeps its width.
    if (filled && std::isfinite(width)) {
        CGRect frame = filled->frame();
        frame.size.width = width;
        filled->setFrame(frame);
    }
    // The delegate hears about the progress even when the duration is unknown and the bar was not
    // resized.
    if (auto host = delegate()) host->updateRequiredThingsForPlayerProgressTime(current, *this);
}

// MARK: stills

UIImageRef BasePlayerView::stillAt(const CMTime& time) const {
    if (!avPlayerItemVideoOutput_) return nullptr;
    // There may be no frame for this time, for example before the first one is decoded; callers
    // receive null then.
    CVPixelBufferRef buffer = avPlayerItemVideoOutput_->copyPixelBufferForItemTime(time, nullptr);
    if (!buffer) return nullptr;
    // 8 bits per channel and 32 per pixel, with the buffer's own row length because rows may be
    // padded beyond width * 4.
    auto bitmap = CGImage::create(static_cast<int>(buffer->width()), static_cast<int>(buffer->height()), 8, 32,
                                  buffer->bytesPerRow(), kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little,
                                  buffer->baseAddress());
    return bitmap ? UIImage::create(bitmap) : nullptr;
}

UIImageRef BasePlayerView::getAVPlayerScreenshot() {
    return stillAt(avPlayerItem_ ? avPlayerItem_->currentTime() : kCMTimeInvalid);
}

void BasePlayerView::setStillBackground(UIImageView& view) const {
    // Depends on imgPlayerSnapshot_ and not on the view's own image, so the snapshot must be
    // assigned before this is called.
    view.setBackgroundColor(imgPlayerSnapshot_ ? UIColor::named("PlayerBackground") : UIColor::black());
}

void BasePlayerView::showSnapshot(const std::shared_ptr<UIView>& host) {
    // One image view is created on first use and reused for later snapshots.
    if (!imgViewPlayerSnapshot_) {
        imgViewPlayerSnapshot_ = std::make_shared<UIImageView>(frame());
        imgViewPlayerSnapshot_->setContentMode(UIViewContentMode::scaleAspectFill);
    }
    imgViewPlayerSnapshot_->setImage(nullptr);
    imgViewPlayerSnapshot_->setImage(imgPlayerSnapshot_);
    setStillBackground(*imgViewPlayerSnapshot_);
    imgViewPlayerSnapshot_->setFrame(frame());
    // The ready fade leaves the alpha at 0, so a reused view would otherwise stay invisible.
    imgViewPlayerSnapshot_->setAlpha(1);
    if (host) host->addSubview(imgViewPlayerSnapshot_);
}

void BasePlayerView::createCurrentPlayerSnapshot() {
    imgPlayerSnapshot_.reset();
    // Recorded before the still is taken, and kept even if no frame is found; invalid without an
    // item.
    lastSnappedTimeOfPlayer_ = avPlayerItem_ ? avPlayerItem_->currentTime() : kCMTimeInvalid;
    imgPlayerSnapshot_ = getAVPlayerScreenshot();
    // Placed inside this view, whereas setCurrentPlayerSnapshot places its image in the superview.
    showSnapshot(self());
}

void BasePlayerView::setCurrentPlayerSnapshot(UIImageRef image) {
    imgPlayerSnapshot_ = std::move(image);
    showSnapshot(superview());
}

void BasePlayerView::forceRemoveImgViewPlayerSnapshot() {
    std::weak_ptr<BasePlayerView> weak = self();
    pollReadiness([weak](bool ready) {
        auto view = weak.lock();
        // If the flag came in time, the code that set it has already dealt with the snapshot. Only
        // a timeout forces readiness and takes the cover away.
        if (!view || ready) return;
        view->isPLayerItemReadyForPlay_ = true;
        if (view->imgViewPlayerSnapshot_) view->imgViewPlayerSnapshot_->removeFromSuperview();
    });
}

void BasePlayerView::enableCurrenPlayerScreenShot(bool enable, bool animated) {
    // Created on first use, even when the call only hides it, and kept as a subview from then on.
    if (!imgViewPlayerCurrentFrame) {
        imgViewPlayerCurrentFrame = std::make_shared<UIImageView>(frame());
        imgViewPlayerCurrentFrame->setFrame(frame());
        imgViewPlayerCurrentFrame->setContentMode(UIViewContentMode::scaleAspectFill);
        addSubview(imgViewPlayerCurrentFrame);
    }
    auto still = imgViewPlayerCurrentFrame;
    if (enable) {
        // Taken before the background is chosen, since that choice looks at imgPlayerSnapshot_.
        imgPlayerSnapshot_ = getAVPlayerScreenshot();
        setStillBackground(*still);
        still->setImage(imgPlayerSnapshot_);
        still->setHidden(false);
        if (animated) {
            // Gives the fade its starting point; without it the still would appear at once.
            still->setAlpha(0);
            UIView::animate(0.3, [still] { still->setAlpha(1); });
        }
    } else if (animated) {
        // Hiding waits for the fade to end. The alpha then returns to 1 so that a later call
        // without animation shows the still fully opaque.
        UIView::animate(0.5, [still] { still->setAlpha(0); }, [still](bool) {
            still->setHidden(true);
            still->setAlpha(1);
        });
    } else {
        still->setHidden(true);
    }
    // After an animated hide this normally logs NO, as the view is hidden only in the completion.
    Log::print(std::string("enableCurrenPlayerScreenShot ") + (enable ? "YES" : "NO") + " => " +
               (still->isHidden() ? "YES" : "NO"));
}

UIImageRef BasePlayerView::getPlayerThumb() {
    // Overwrites the thumb even with null, in which case the next progress update tries again.
    imgPlayerThumb_ = getAVPlayerScreenshot();
    return imgPlayerThumb_;
}

void BasePlayerView::updatePlayerThumbToTime(const CMTime& time) {
    if (!avPlayer_) return;
    // Position and volume are saved before the jump, which is muted so that it cannot be heard.
    const CMTime back = getCurrentTime();
    const float volume = avPlayer_->volume;
    avPlayer_->volume = 0;
    avPlayer_->seekToTime(time, kCMTimeZero, kCMTimeZero);
    std::weak_ptr<BasePlayerView> weak = self();
    // Gives the player 0.7 s to seek and decode. The frame is then read at the requested time, the
    // old position is restored, and the volume follows 0.3 s later, once that seek has had time to
    // settle.
    DispatchQueue::main()->asyncAfter(0.7, [weak, time, back, volume] {
        auto view = weak.lock();
        if (!view) return;
        // If no frame arrived the former thumb stays.
        if (auto still = view->stillAt(time)) {
            view->imgPlayerThumb_ = still;
            Log::print(formatted("updatePlayerThumb => %f", CMTimeGetSeconds(time)));
        }
        if (view->avPlayer_) view->avPlayer_->seekToTime(back, kCMTimeZero, kCMTimeZero);
        DispatchQueue::main()->asyncAfter(0.3, [weak, volume] {
            if (auto later = weak.lock(); later && later->avPlayer_) later->avPlayer_->volume = volume;
        });
    });
}

// MARK: overlay layer

void BasePlayerView::addCalayer(const std::shared_ptr<CALayer>& overlay) {
    // One overlay layer at a time: the former one leaves the tree and lets go of its item first.
    if (synchronizedLayer_) {
        synchronizedLayer_->removeFromSuperlayer();
        synchronizedLayer_->setPlayerItem(nullptr);
    }
    // Bound to the item held at this moment, whose timeline then drives the overlay's animations.
    synchronizedLayer_ = AVSynchronizedLayer::synchronizedLayerWithPlayerItem(avPlayerItem_);
    const CGSize size = frame().size;
    synchronizedLayer_->setFrame({{0, 0}, size});
    synchronizedLayer_->setMasksToBounds(true);
    CGRect placed = overlay->frame();
    // Centres the overlay at its own size: 100 x 40 in a 300 x 200 view gets the origin (100, 80).
    // A larger one gets a negative origin and is clipped by the mask set above.
    placed.origin = {(size.width - placed.size.width) / 2, (size.height - placed.size.height) / 2};
    overlay->setFrame(placed);
    synchronizedLayer_->addSublayer(overlay);
    layer()->addSublayer(synchronizedLayer_);
}

void BasePlayerView::removeCALayer() {
    // Only unties the layer from the item; it stays in the layer tree until addCalayer replaces
    // it.
    if (synchronizedLayer_) synchronizedLayer_->setPlayerItem(nullptr);
}

// MARK: observers

void BasePlayerView::addPlayerObserverForItem(const std::shared_ptr<AVPlayerItem>& item) {
    if (!item) return;
    std::weak_ptr<BasePlayerView> weak = self();
    // Filtering by item keeps the end of another player's item from reaching this view.
    NotificationCenter::defaultCenter().addObserver(
        std::static_pointer_cast<void>(self()),
        [weak](const Notification&) {
            if (auto view = weak.lock()) view->itemDidFinishPlaying();
        },
        AVPlayerItemDidPlayToEndTimeNotification, item.get());
    // No values are requested with the change, so the handler reads the status from the item
    // itself.
    if (!boolIgnoreStatusObserver)
        item->addObserver(std::static_pointer_cast<NSKeyValueObserving>(self()), "status", NSKeyValueObservingOptionNone,
                          &statusObservationContext);
}

void BasePlayerView::removePlayerObserverForItem(const std::shared_ptr<AVPlayerItem>& item) {
    if (!item) return;
    NotificationCenter::defaultCenter().removeObserver(this, AVPlayerItemDidPlayToEndTimeNotification, item.get());
    // Must see the same flag value as when the item was added, because removing an observation
    // that was never made is an error in key-value observing.
    if (!boolIgnoreStatusObserver)
        item->removeObserver(static_cast<NSKeyValueObserving*>(this), "status", &statusObservationContext);
}

void BasePlayerView::observeValueForKeyPath(const std::string& keyPath, const void* object,
                                            const NSKeyValueChange& change, void* context) {
    // Observations made by a base class carry another context and are passed on.
    if (context != &statusObservationContext) {
        NSKeyValueObserving::observeValueForKeyPath(keyPath, object, change, context);
        return;
    }
    if (!avPlayerItem_ || avPlayerItem_->status() != AVPlayerItemStatus::readyToPlay) return;
    {
        // Test and set happen under one lock, so two status changes close together start a single
        // fade. The lock is released before the animation begins.
        std::lock_guard<std::mutex> guard(lock_);
        if (isAnimationBlockInitiated_) return;
        isAnimationBlockInitiated_ = true;
    }
    std::weak_ptr<BasePlayerView> weak = self();
    // Captured by value so that the fade and the removal act on the same view.
    auto snapshot = imgViewPlayerSnapshot_;
    UIView::animate(
        0.5, [snapshot] { if (snapshot) snapshot->setAlpha(0); },
        [weak, snapshot](bool finished) {
            // An interrupted fade leaves the flag unset; the poll started in finishSetUp then
            // finishes the job on timeout.
            if (!finished) return;
            if (snapshot) snapshot->removeFromSuperview();
            if (auto view = weak.lock()) view->isPLayerItemReadyForPlay_ = true;
        });
}

void BasePlayerView::itemDidFinishPlaying() {
    // By default the item rewinds and the bar returns to 0; with the flag set the last frame
    // stays. Playback is paused either way, before the delegate is told.
    if (!boolShouldPauseAtEnd) {
        if (avPlayer_) avPlayer_->seekToTime(kCMTimeZero, kCMTimeZero, kCMTimeZero);
        setPlayerProgress(0);
    }
    makePlayerDeactive();
    if (auto host = delegate()) host->playerReachEnd();
    // Locked again because the first callback may have released the delegate.
    if (auto host = delegate()) host->actionForPlayerReachEnd(*this);
}

void BasePlayerView::appWillResignActive() {
    // Playback is stopped before the delegate hears of it, so the delegate sees the paused state.
    makePlayerDeactive();
    if (auto host = delegate()) host->appWillResignActive();
}

void BasePlayerView::appDidBecomeActive() {
    // Playback does not resume by itself; that is left to the delegate.
    if (auto host = delegate()) host->appDidBecomeActive();
}

// MARK: teardown

void BasePlayerView::removeCurrentPlayerItemFromPlayer() {
    // Both removals need the player and item that are reset just after them. The view stays in
    // place and can be set up again.
    removePlayerTimeObserver();
    removePlayerObserverForItem(avPlayerItem_);
    avPlayer_.reset();
    avPlayerItem_.reset();
    setPlayer(nullptr);
}

void BasePlayerView::clearMemoryAndRemoveFromSuperView() {
    // The overlay lets go of the item before the item is released.
    removeCALayer();
    removePlayerTimeObserver();
    removePlayerObserverForItem(avPlayerItem_);
    if (avPlayerItem_ && avPlayerItemVideoOutput_) avPlayerItem_->removeOutput(avPlayerItemVideoOutput_);
    avPlayer_.reset();
    avPlayerItem_.reset();
    avPlayerItemVideoOutput_.reset();
    setPlayer(nullptr);
    // Last, because the superview may hold the final reference to this view.
    removeFromSuperview();
}
