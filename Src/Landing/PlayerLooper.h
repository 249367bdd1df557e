#pragma once
// A view that repeats one video without a gap: a queue player kept filled by a looper over
// the range from the start to 0.07 s before the end, drawn aspect-filled in a player layer
// laid over the view's own backing layer.

#include <memory>

#include "Platform/AVFoundation/AVPlayerItemOutput.h"
#include "Platform/AVFoundation/AVPlayerLayer.h"
#include "Platform/AVFoundation/AVPlayerLooper.h"
#include "Platform/Foundation/Timer.h"
#include "Platform/UIKit/UIView.h"

class PlayerLooperDelegate {
public:
    virtual ~PlayerLooperDelegate() = default;
    virtual void updateWithPlayerProgress(double /*progress*/, double /*currentTime*/, double /*duration*/) {}
};

class PlayerLooper : public UIView {
public:
    // How much of the end of the video the loop leaves out.
    static constexpr double kLoopEndTrim = 0.07;
    // The range looped of a video that long. It ends at or before its start when the video is
    // no longer than the trim or its length is not known yet; the looper then plays it whole.
    static CMTimeRange loopRange(const CMTime& duration);

    PlayerLooper() : PlayerLooper(CGRect{}) {}
    explicit PlayerLooper(const CGRect& frame);
    ~PlayerLooper() override;

    std::shared_ptr<AVPlayerLayer> backingLayer() const { return std::static_pointer_cast<AVPlayerLayer>(layer()); }
    std::shared_ptr<AVPlayer> player() const { return backingLayer()->player(); }
    void setPlayer(const std::shared_ptr<AVPlayer>& player);

    virtual void createPlayerforViewForURL(const URL& url);
    virtual void play();
    virtual void pause();
    virtual void stop();
    bool playerIsPlaying() const;
    virtual void updateTimer();
    virtual void updateProgress(const std::shared_ptr<Timer>& timer);
    virtual void clearMemory();

    std::weak_ptr<PlayerLooperDelegate> delagte;
    void setDelagte(const std::shared_ptr<PlayerLooperDelegate>& delegate) { delagte = delegate; }

    const std::shared_ptr<AVPlayerItem>& avPlayerItem() const { return avPlayerItem_; }
    const std::shared_ptr<AVPlayerLayer>& pLayer() const { return pLayer_; }
    const std::shared_ptr<AVPlayerLooper>& looper() const { return looper_; }
    const std::shared_ptr<AVQueuePlayer>& qPlayer() const { return qPlayer_; }
    const std::shared_ptr<Timer>& timerProgress() const { return timerProgress_; }

private:
    void releaseLoop();

    std::shared_ptr<AVPlayerItem> avPlayerItem_;
    std::shared_ptr<AVPlayerLayer> pLayer_;
    std::shared_ptr<AVPlayerLooper> looper_;
    std::shared_ptr<AVQueuePlayer> qPlayer_;
    std::shared_ptr<AVPlayerItemOutput> avPlayerItemOutput_;
    std::shared_ptr<Timer> timerProgress_;
};
