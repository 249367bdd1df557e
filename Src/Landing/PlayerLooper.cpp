/*
 * Builds the player, looper and layer for one URL and reports playback progress to a delegate from
 * a repeating timer. Loading a new URL tears down the previous loop and its timer first, so
 * updateTimer has to be called after createPlayerforViewForURL, not before. The play, pause and
 * stop calls do nothing until a video has been loaded.
 */
#include "Src/Landing/PlayerLooper.h"

#include <cmath>

#include "Platform/Foundation/Log.h"

PlayerLooper::PlayerLooper(const CGRect& frame) : UIView(frame, std::make_shared<AVPlayerLayer>()) {}

PlayerLooper::~PlayerLooper() {
    releaseLoop();
    Log::print("dealloc PlayerLooper");
}

void PlayerLooper::setPlayer(const std::shared_ptr<AVPlayer>& player) {
    if (player) player->preventsDisplaySleepDuringVideoPlayback = false;
    backingLayer()->setPlayer(player);
}

void PlayerLooper::createPlayerforViewForURL(const URL& url) {
    clearMemory();
    auto asset = AVAsset::assetWithURL(url);
    avPlayerItem_ = AVPlayerItem::playerItemWithAsset(asset);
    avPlayerItemOutput_ = std::make_shared<AVPlayerItemVideoOutput>(
        AVPixelBufferAttributes{{kCVPixelBufferPixelFormatTypeKey, kCVPixelFormatType_32BGRA}});
    avPlayerItem_->addOutput(avPlayerItemOutput_);
    qPlayer_ = std::make_shared<AVQueuePlayer>(avPlayerItem_);
    setPlayer(qPlayer_);

    looper_ = std::make_shared<AVPlayerLooper>(qPlayer_, avPlayerItem_, loopRange(asset->duration()));

    // The backing layer already has this player from setPlayer; this second layer on top adds the
    // aspect-fill gravity and takes the view's bounds as they are now.
    pLayer_ = AVPlayerLayer::playerLayerWithPlayer(qPlayer_);
    pLayer_->setVideoGravity(AVLayerVideoGravityResizeAspectFill);
    pLayer_->setFrame(bounds());
    layer()->addSublayer(pLayer_);
}

CMTimeRange PlayerLooper::loopRange(const CMTime& duration) {
    // A 10 s video at timescale 600 loops from 0 to 9.93 s, which is 5958 units.
    const CMTime loopEnd = CMTimeMakeWithSeconds(CMTimeGetSeconds(duration) - kLoopEndTrim, duration.timescale);
    return CMTimeRangeMake(kCMTimeZero, loopEnd);
}

void PlayerLooper::play() {
    if (qPlayer_) qPlayer_->play();
}

void PlayerLooper::pause() {
    if (qPlayer_) qPlayer_->pause();
}

void PlayerLooper::stop() {
    pause();
    // Zero tolerance on both sides asks for the exact start instead of a nearby key frame.
    if (qPlayer_) qPlayer_->seekToTime(kCMTimeZero, kCMTimeZero, kCMTimeZero);
}

bool PlayerLooper::playerIsPlaying() const { return qPlayer_ && qPlayer_->rate() != 0 && !qPlayer_->error(); }

void PlayerLooper::updateTimer() {
    // Without this, a second call would leave two timers reporting.
    if (timerProgress_) timerProgress_->invalidate();
    // The timer holds the view while it runs, as the platform's timers hold their targets.
    auto self = std::static_pointer_cast<PlayerLooper>(shared_from_this());
    timerProgress_ = Timer::make(0.01, true, [self](const std::shared_ptr<Timer>& timer) { self->updateProgress(timer); });
    timerProgress_->add(RunLoopMode::common);
}

void PlayerLooper::updateProgress(const std::shared_ptr<Timer>&) {
    // playerIsPlaying is false without a player, so testing it first guards the dereference that
    // follows.
    if (!playerIsPlaying() || !qPlayer_->currentItem()) return;
    const auto& item = qPlayer_->currentItem();
    const double current = CMTimeGetSeconds(item->currentTime());
    const double duration = CMTimeGetSeconds(item->duration());
    // Measured against the full length, not the trimmed range: a 10 s video turns back at about
    // 0.993.
    double progress = current / duration;
    if (progress > 1) progress = 1;
    else if (progress < 0) progress = 0;
    if (auto delegate = delagte.lock()) delegate->updateWithPlayerProgress(progress, current, duration);
}

void PlayerLooper::releaseLoop() {
    avPlayerItem_.reset();
    qPlayer_.reset();
    looper_.reset();
    avPlayerItemOutput_.reset();
    if (pLayer_) {
        // The parent layer holds its own reference, so resetting the pointer alone would leave the
        // layer in place.
        pLayer_->removeFromSuperlayer();
        pLayer_.reset();
    }
}

void PlayerLooper::clearMemory() {
    releaseLoop();
    // A running timer keeps the view alive, so an owner must call this before letting the view go.
    if (timerProgress_) timerProgress_->invalidate();
}
