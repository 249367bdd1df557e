#pragma once
// What the player views tell the screens and views that host them. Every message is
// optional: a host overrides only what it handles.

#include <cstdint>

class BasePlayerView;

class ViewControllerProtocol {
public:
    virtual ~ViewControllerProtocol() = default;
    virtual void updateViews(std::int32_t /*value*/) {}
    virtual void updatePlayer() {}
    virtual void syncPlayerProgress(double /*progress*/, bool /*manual*/) {}
    virtual void playerReachEnd() {}
    virtual void appDidBecomeActive() {}
    virtual void appWillResignActive() {}
    virtual void actionForPlayerReachEnd(BasePlayerView& /*playerView*/) {}
    virtual void actionAfterPlayerPause() {}
    virtual void actionAfterPlayerPlay() {}
    virtual void updateRequiredThingsForPlayerProgressTime(double /*seconds*/, BasePlayerView& /*playerView*/) {}
};
