#pragma once
// What a scene tells its delegate as it connects and changes state.

#include "Platform/UIKit/UIResponder.h"

#include <memory>

class UIScene;
class UISceneSession;
class UIWindow;

// URLs, activities and shortcuts a scene was opened with; the stand-in opens none.
struct UISceneConnectionOptions {};

class UISceneDelegate : public UIResponder {
public:
    virtual void scene(const std::shared_ptr<UIScene>& /*scene*/, const std::shared_ptr<UISceneSession>& /*session*/,
                       const UISceneConnectionOptions& /*options*/) {}
    virtual void sceneDidDisconnect(const std::shared_ptr<UIScene>& /*scene*/) {}
    virtual void sceneDidBecomeActive(const std::shared_ptr<UIScene>& /*scene*/) {}
    virtual void sceneWillResignActive(const std::shared_ptr<UIScene>& /*scene*/) {}
    virtual void sceneWillEnterForeground(const std::shared_ptr<UIScene>& /*scene*/) {}
    virtual void sceneDidEnterBackground(const std::shared_ptr<UIScene>& /*scene*/) {}
};

// A window scene's delegate keeps the window it makes.
class UIWindowSceneDelegate : public UISceneDelegate {
public:
    virtual std::shared_ptr<UIWindow> window() const { return nullptr; }
};
