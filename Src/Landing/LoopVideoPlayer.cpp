/*
 * Shows a still picture with a looping video above it and works out the frame that makes the video
 * cover the view. The properties are inputs that createVideoPlayer reads once, so a changed
 * picture, URL or size takes effect at its next call. That call replaces both subviews and
 * registers for the application becoming active, which resumes playback; removeVideoPlayer undoes
 * the player and the registration.
 */
#include "Src/Landing/LoopVideoPlayer.h"

#include <cmath>
#include <cstdio>

#include "Platform/AVFoundation/AVPlayerLayer.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"

LoopVideoPlayer::~LoopVideoPlayer() { NotificationCenter::defaultCenter().removeObserver(this); }

void LoopVideoPlayer::createVideoPlayer() {
    if (!videoSize) fatalError("LoopVideoPlayer: videoSize must be set before createVideoPlayer");
    // Drops the picture of an earlier call, so repeated calls do not stack views.
    if (imgViewThumb) imgViewThumb->removeFromSuperview();
    imgViewThumb = std::make_shared<UIImageView>(bounds());
    imgViewThumb->setContentMode(UIViewContentMode::scaleAspectFill);
    addSubview(imgViewThumb);
    imgViewThumb->setImage(imgThumb);

    const CGRect playerFrame = aspectFillFrame(*videoSize, bounds());
    if (playerView) playerView->removeFromSuperview();
    playerView = std::make_shared<PlayerLooper>(playerFrame);
    char line[160];
    std::snprintf(line, sizeof line, "VideoPlayer: frame: createVideoPlayer() (%g, %g, %g, %g)", playerFrame.origin.x,
                  playerFrame.origin.y, playerFrame.size.width, playerFrame.size.height);
    Log::print(line);
    // Added after the picture, so the video covers it. Without a URL the player view is placed but
    // given nothing to load.
    addSubview(playerView);
    if (urlVideo) playerView->createPlayerforViewForURL(*urlVideo);

    auto& center = NotificationCenter::defaultCenter();
    // Any earlier registration goes first; otherwise each further call would add an observer and
    // one activation would start playback several times.
    center.removeObserver(this);
    // The handler holds the view weakly, so the registration does not by itself keep it alive
    // through this closure.
    std::weak_ptr<LoopVideoPlayer> weak = std::static_pointer_cast<LoopVideoPlayer>(shared_from_this());
    center.addObserver(
        std::static_pointer_cast<void>(weak.lock()),
        [weak](const Notification&) {
            if (auto view = weak.lock()) view->activePlayer();
        },
        UIApplicationDidBecomeActiveNotification);
}

void LoopVideoPlayer::activePlayer() {
    if (playerView) playerView->play();
}

void LoopVideoPlayer::removeVideoPlayer() {
    if (playerView) {
        playerView->pause();
        playerView->removeFromSuperview();
    }
    playerView.reset();
    // Without the player there is nothing to resume. The still picture stays in place, and
    // createVideoPlayer registers again.
    NotificationCenter::defaultCenter().removeObserver(this);
}

void LoopVideoPlayer::setPlaying(bool playing) {
    if (!playerView) return;
    if (playing) playerView->play();
    else playerView->stop();
}

void LoopVideoPlayer::playerReachEnd() {
    if (playerView) playerView->pause();
    if (auto other = playerProtocol.lock()) other->playerReachEnd();
}

void LoopVideoPlayer::appDidBecomeActive() {
    if (playerView) playerView->pause();
    if (auto other = playerProtocol.lock()) other->appDidBecomeActive();
}

CGRect LoopVideoPlayer::aspectFitFrame(const CGSize& videoSize, const CGRect& bounds) {
    CGRect fit = AVMakeRectWithAspectRatioInsideRect(videoSize, bounds);
    const CGFloat w = bounds.size.width, h = bounds.size.height;
    // Snaps a side that misses the bounds by a rounding error to the exact value, so the
    // comparisons in aspectFillFrame are not misled. The origin is set to 0, which suits bounds
    // that start at zero.
    if (std::fabs(fit.size.width - w) < 0.0001) fit.size.width = w, fit.origin.x = 0;
    if (std::fabs(fit.size.height - h) < 0.0001) fit.size.height = h, fit.origin.y = 0;
    return fit;
}

CGRect LoopVideoPlayer::aspectFillFrame(const CGSize& videoSize, const CGRect& bounds) {
    const CGRect fit = aspectFitFrame(videoSize, bounds);
    const CGFloat w = bounds.size.width, h = bounds.size.height;
    // The fitted video is too narrow, so it is enlarged until the width matches. A 1920 by 1080
    // video in 375 by 126.7396 fits at about 225.31 wide; it becomes 375 by 210.94 with y at about
    // -42.1, cutting top and bottom equally.
    if (fit.size.width < w && std::fabs(fit.size.height - h) < 0.01) {
        const CGFloat tall = h * w / fit.size.width;
        return {{0, -(tall - h) / 2}, {w, tall}};
    }
    // The opposite case, a video wider than the view. At 1600 by 400 it fits as 375 by 93.75 and
    // grows to about 506.96 wide, with x near -65.98.
    if (fit.size.height < h && std::fabs(fit.size.width - w) < 0.01) {
        const CGFloat wide = w * h / fit.size.height;
        return {{-(wide - w) / 2, 0}, {wide, h}};
    }
    // Reached when the proportions already match, so the fitted frame covers the view as it is.
    return fit;
}
