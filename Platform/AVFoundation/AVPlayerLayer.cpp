/*
 * Ties a layer to a player and works out where the picture lies. Setting a player registers the
 * layer with it; frames then come in through showFrame and become the contents, from whose size
 * and the gravity videoRect is computed. The layer owns its player, while the player refers to its
 * layers weakly.
 */
#include "Platform/AVFoundation/AVPlayerLayer.h"

#include <cmath>

#include "Platform/AVFoundation/AVPlayer.h"

AVPlayerLayer::AVPlayerLayer() { setContentsGravity(CALayerContentsGravity::resizeAspect); }

AVPlayerLayer::~AVPlayerLayer() {
    // Weak pointers to this layer have expired by the time its destructor runs, so the player is
    // given the plain address to look for.
    if (player_) player_->removeLayer(this);
}

std::shared_ptr<AVPlayerLayer> AVPlayerLayer::playerLayerWithPlayer(std::shared_ptr<AVPlayer> player) {
    auto layer = std::make_shared<AVPlayerLayer>();
    // The player is set after construction because setPlayer calls shared_from_this, which needs a
    // layer already owned by a shared_ptr.
    layer->setPlayer(std::move(player));
    return layer;
}

void AVPlayerLayer::setPlayer(std::shared_ptr<AVPlayer> player) {
    if (player == player_) return;
    if (player_) player_->removeLayer(this);
    player_ = std::move(player);
    // The old player's frame is cleared before the new player is joined, so anything shown while
    // joining is kept.
    setContents(nullptr);
    if (player_) player_->addLayer(std::static_pointer_cast<AVPlayerLayer>(shared_from_this()));
}

void AVPlayerLayer::setVideoGravity(const AVLayerVideoGravity& gravity) {
    if (gravity == AVLayerVideoGravityResizeAspectFill) {
        videoGravity_ = gravity;
        setContentsGravity(CALayerContentsGravity::resizeAspectFill);
    } else if (gravity == AVLayerVideoGravityResize) {
        videoGravity_ = gravity;
        setContentsGravity(CALayerContentsGravity::resize);
    } else {
        // The default is stored in place of an unknown name, so videoGravity() reports what is
        // really applied.
        videoGravity_ = AVLayerVideoGravityResizeAspect;
        setContentsGravity(CALayerContentsGravity::resizeAspect);
    }
}

void AVPlayerLayer::windowDidChange() {
    if (player_) player_->layerWindowDidChange();
}

void AVPlayerLayer::showFrame(CGImageRef frame) {
    if (frame != contents()) setContents(std::move(frame));
}

CGRect AVPlayerLayer::videoRect() const {
    const CGImageRef& frame = contents();
    if (!frame) return {};
    const CGSize size{static_cast<CGFloat>(frame->width()), static_cast<CGFloat>(frame->height())};
    if (videoGravity_ == AVLayerVideoGravityResize) return bounds();
    if (videoGravity_ == AVLayerVideoGravityResizeAspect) return AVMakeRectWithAspectRatioInsideRect(size, bounds());
    const CGRect b = bounds();
    // The larger ratio covers the bounds and the excess hangs over evenly: 1920x1080 in 400x400
    // scales by 400/1080 to about 711x400, with x near -156.
    const CGFloat scale = std::max(b.size.width / size.width, b.size.height / size.height);
    const CGSize filled{size.width * scale, size.height * scale};
    return {{b.origin.x + (b.size.width - filled.width) / 2, b.origin.y + (b.size.height - filled.height) / 2}, filled};
}

std::shared_ptr<AVSynchronizedLayer> AVSynchronizedLayer::synchronizedLayerWithPlayerItem(
    std::shared_ptr<AVPlayerItem> item) {
    auto layer = std::make_shared<AVSynchronizedLayer>();
    layer->setPlayerItem(std::move(item));
    return layer;
}

CGRect AVMakeRectWithAspectRatioInsideRect(const CGSize& aspectRatio, const CGRect& boundingRect) {
    // Written as negations so that NaN is turned away along with zero and negative sizes.
    if (!(aspectRatio.width > 0) || !(aspectRatio.height > 0)) return {};
    // The smaller ratio makes both sides fit: 16:9 in 400x400 scales by min(25, 44.4) to 400x225,
    // placed at y 87.5.
    const CGFloat scale = std::min(boundingRect.size.width / aspectRatio.width,
                                   boundingRect.size.height / aspectRatio.height);
    const CGSize size{aspectRatio.width * scale, aspectRatio.height * scale};
    return {{boundingRect.origin.x + (boundingRect.size.width - size.width) / 2,
             boundingRect.origin.y + (boundingRect.size.height - size.height) / 2},
            size};
}
