/*
 * Drives a scene through its activation states, telling the delegate about each step, and keeps a
 * window scene's list of windows. The list holds weak references, so a window that its owner drops
 * disappears from the results without having to be removed. Screen and orientation are not stored
 * but read from the main screen and current device on each call.
 */
#include "Platform/UIKit/UIScene.h"

#include "Platform/UIKit/UIDevice.h"
#include "Platform/UIKit/UISceneDelegate.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIWindow.h"

#include <algorithm>

namespace {
bool isForeground(UISceneActivationState state) {
    return state == UISceneActivationState::foregroundActive || state == UISceneActivationState::foregroundInactive;
}
}  // namespace

void UIScene::setActivationState(UISceneActivationState state) {
    if (state == state_) return;
    // Local shared pointers keep the scene and its delegate alive even if a callback releases them
    // or swaps the delegate.
    auto self = std::static_pointer_cast<UIScene>(shared_from_this());
    auto delegate = delegate_;
    // The two "will" calls run before state_ changes, so the delegate still reads the old state;
    // the "did" calls below see the new one. Going from foregroundActive to background gives
    // sceneWillResignActive, then sceneDidEnterBackground.
    if (state_ == UISceneActivationState::foregroundActive && delegate) delegate->sceneWillResignActive(self);
    if (!isForeground(state_) && isForeground(state) && delegate) delegate->sceneWillEnterForeground(self);
    const auto old = state_;
    state_ = state;
    if (isForeground(old) && state == UISceneActivationState::background && delegate) delegate->sceneDidEnterBackground(self);
    if (state == UISceneActivationState::foregroundActive && delegate) delegate->sceneDidBecomeActive(self);
    if (state == UISceneActivationState::unattached && delegate) delegate->sceneDidDisconnect(self);
}

std::vector<std::shared_ptr<UIWindow>> UIWindowScene::windows() const {
    std::vector<std::shared_ptr<UIWindow>> live;
    // Expired entries are pruned during this const read, which is why windows_ is mutable.
    windows_.erase(std::remove_if(windows_.begin(), windows_.end(), [](auto& weak) { return weak.expired(); }),
                   windows_.end());
    for (auto& weak : windows_) {
        if (auto window = weak.lock()) live.push_back(window);
    }
    return live;
}

std::shared_ptr<UIScreen> UIWindowScene::screen() const { return UIScreen::main(); }

UIInterfaceOrientation UIWindowScene::interfaceOrientation() const {
    // The interface turns against the device in landscape, as on the platform.
    switch (UIDevice::current()->orientation()) {
        case UIDeviceOrientation::portrait: return UIInterfaceOrientation::portrait;
        case UIDeviceOrientation::portraitUpsideDown: return UIInterfaceOrientation::portraitUpsideDown;
        case UIDeviceOrientation::landscapeLeft: return UIInterfaceOrientation::landscapeRight;
        case UIDeviceOrientation::landscapeRight: return UIInterfaceOrientation::landscapeLeft;
        // Orientations without an interface counterpart fall back to portrait.
        default: return UIInterfaceOrientation::portrait;
    }
}

void UIWindowScene::addWindow(const std::shared_ptr<UIWindow>& window) {
    // Removing first prevents duplicates and moves a window added again to the end of the list.
    removeWindow(window.get());
    windows_.push_back(window);
}

void UIWindowScene::removeWindow(const UIWindow* window) {
    windows_.erase(std::remove_if(windows_.begin(), windows_.end(),
                                  [window](auto& weak) { return weak.expired() || weak.lock().get() == window; }),
                   windows_.end());
}
