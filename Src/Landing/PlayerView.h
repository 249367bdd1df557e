#pragma once
// Plain views whose backing layer is a player layer and which expose that layer's player.

#include <memory>

#include "Platform/AVFoundation/AVPlayer.h"
#include "Platform/AVFoundation/AVPlayerLayer.h"
#include "Platform/UIKit/UIView.h"

class PlayerView : public UIView {
public:
    PlayerView() : PlayerView(CGRect{}) {}
    explicit PlayerView(const CGRect& frame) : UIView(frame, std::make_shared<AVPlayerLayer>()) {}

    std::shared_ptr<AVPlayer> player() const { return std::static_pointer_cast<AVPlayerLayer>(layer())->player(); }
    // Gives the player to the backing layer; the layer's geometry is flipped, which the
    // y-down compositor already is.
    void setPlayer(const std::shared_ptr<AVPlayer>& player) {
        std::static_pointer_cast<AVPlayerLayer>(layer())->setPlayer(player);
    }
    const std::shared_ptr<AVPlayer>& avPly() const { return avPly_; }
    void setAvPly(std::shared_ptr<AVPlayer> player) { avPly_ = std::move(player); }

private:
    std::shared_ptr<AVPlayer> avPly_;
};

class VideoPlayerView : public UIView {
public:
    VideoPlayerView() : VideoPlayerView(CGRect{}) {}
    explicit VideoPlayerView(const CGRect& frame) : UIView(frame, std::make_shared<AVPlayerLayer>()) {}

    std::shared_ptr<AVPlayerLayer> playerLayer() const;
    std::shared_ptr<AVPlayer> player() const { return playerLayer()->player(); }
    void setPlayer(const std::shared_ptr<AVPlayer>& player) { playerLayer()->setPlayer(player); }
};
