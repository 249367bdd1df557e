#pragma once
// A still picture with a looping video over it, scaled to cover the whole view. The
// repeating is done by a PlayerLooper placed inside; this view chooses its frame, replaces
// it, starts and stops it, and restarts it when the application becomes active.

#include <memory>
#include <optional>

#include "Platform/Foundation/URL.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UIView.h"
#include "Src/Landing/PlayerLooper.h"
#include "Src/Landing/ViewControllerProtocol.h"

class LoopVideoPlayer : public UIView, public ViewControllerProtocol {
public:
    LoopVideoPlayer() : LoopVideoPlayer(CGRect{}) {}
    explicit LoopVideoPlayer(const CGRect& frame) : UIView(frame) {}
    ~LoopVideoPlayer() override;

    std::optional<URL> urlVideo;
    UIImageRef imgThumb;
    std::shared_ptr<PlayerLooper> playerView;
    std::weak_ptr<ViewControllerProtocol> playerProtocol;
    std::shared_ptr<UIImageView> imgViewThumb;
    std::optional<CGSize> videoSize;

    virtual void createVideoPlayer();
    virtual void activePlayer();
    virtual void removeVideoPlayer();
    virtual void setPlaying(bool playing);
    void playerReachEnd() override;
    void appDidBecomeActive() override;
    static CGRect aspectFillFrame(const CGSize& videoSize, const CGRect& bounds);
    static CGRect aspectFitFrame(const CGSize& videoSize, const CGRect& bounds);
};
