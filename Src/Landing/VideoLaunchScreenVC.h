#pragma once
// The splash: a main clip plays once under a still of its first frame, then crossfades to
// a loop clip that repeats by rewinding. The status bar is hidden while it is on screen.

#include <memory>
#include <string>

#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UIViewController.h"
#include "Src/Landing/BasePlayerView.h"
#include "Src/Landing/ViewControllerProtocol.h"

class VideoLaunchScreenVC : public UIViewController, public ViewControllerProtocol {
public:
    std::weak_ptr<BasePlayerView> videoPlayerMain;
    std::weak_ptr<BasePlayerView> videoPlayerLoop;
    std::weak_ptr<UIImageView> imgVideoFirstFrame;
    bool boolPlayerIsReady = false;
    std::weak_ptr<ViewControllerProtocol> viewCtrlDelegate;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    bool prefersStatusBarHidden() const override { return true; }
    void didReceiveMemoryWarning() override { UIViewController::didReceiveMemoryWarning(); }

    virtual void initVideoPlayers();
    std::string getMainSplashVideoName() const;
    std::string getLoopSplashVideoName() const;
    bool isPad() const;
    bool isIPhoneXRatioDevice() const;
    void updateRequiredThingsForPlayerProgressTime(double seconds, BasePlayerView& playerView) override;
    void actionForPlayerReachEnd(BasePlayerView& playerView) override;
    void appWillResignActive() override;
    void appDidBecomeActive() override;
    virtual void removePlayers();
    virtual void dismissWithAnimation(bool animated);

private:
    void prepare(BasePlayerView& view, const std::shared_ptr<AVAsset>& asset, bool pauseAtEnd);
};
