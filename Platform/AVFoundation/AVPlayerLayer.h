#pragma once
// Layers that show a player's frames: the player pushes each new frame as the layer's
// contents, placed by the video gravity, and the compositor draws it like any picture.

#include <memory>
#include <string>

#include "Platform/QuartzCore/CALayer.h"

class AVPlayer;
class AVPlayerItem;

using AVLayerVideoGravity = std::string;
inline const AVLayerVideoGravity AVLayerVideoGravityResizeAspect = "AVLayerVideoGravityResizeAspect";
inline const AVLayerVideoGravity AVLayerVideoGravityResizeAspectFill = "AVLayerVideoGravityResizeAspectFill";
inline const AVLayerVideoGravity AVLayerVideoGravityResize = "AVLayerVideoGravityResize";

class AVPlayerLayer : public CALayer {
public:
    AVPlayerLayer();
    ~AVPlayerLayer() override;
    static std::shared_ptr<AVPlayerLayer> playerLayerWithPlayer(std::shared_ptr<AVPlayer> player);

    const std::shared_ptr<AVPlayer>& player() const { return player_; }
    void setPlayer(std::shared_ptr<AVPlayer> player);
    const AVLayerVideoGravity& videoGravity() const { return videoGravity_; }
    // An unknown name keeps the aspect, as the default does.
    void setVideoGravity(const AVLayerVideoGravity& gravity);
    // True once a frame of the player's item is in the layer.
    bool isReadyForDisplay() const { return contents() != nullptr; }
    // Where the frame lies in the bounds.
    CGRect videoRect() const;

    // Rasterisation is kept for callers; frames are drawn at the layer's own scale.
    bool shouldRasterize = false;
    CGFloat rasterizationScale = 1;

    // From the player: the frame to show now (null: none).
    void showFrame(CGImageRef frame);

protected:
    void windowDidChange() override;

private:
    std::shared_ptr<AVPlayer> player_;
    AVLayerVideoGravity videoGravity_ = AVLayerVideoGravityResizeAspect;
};

// A layer whose sublayers' timing follows a player item.
class AVSynchronizedLayer : public CALayer {
public:
    static std::shared_ptr<AVSynchronizedLayer> synchronizedLayerWithPlayerItem(std::shared_ptr<AVPlayerItem> item);
    const std::shared_ptr<AVPlayerItem>& playerItem() const { return playerItem_; }
    void setPlayerItem(std::shared_ptr<AVPlayerItem> item) { playerItem_ = std::move(item); }

private:
    std::shared_ptr<AVPlayerItem> playerItem_;
};

// The largest rectangle of the aspect ratio centred inside the bounding rectangle.
CGRect AVMakeRectWithAspectRatioInsideRect(const CGSize& aspectRatio, const CGRect& boundingRect);
