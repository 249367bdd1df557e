#pragma once
// Scenes: one connected user-interface instance of the application with its session;
// window scenes hold the windows shown on the screen.

#include "Platform/UIKit/UIResponder.h"
#include "Platform/UIKit/UISceneConfiguration.h"

#include <memory>
#include <string>
#include <vector>

class UISceneDelegate;
class UIScene;
class UIScreen;
class UIWindow;

enum class UISceneActivationState { unattached, foregroundActive, foregroundInactive, background };

enum class UIInterfaceOrientation { unknown, portrait, portraitUpsideDown, landscapeLeft, landscapeRight };

class UISceneSession {
public:
    UISceneSession(std::string role, std::string persistentIdentifier)
        : role_(std::move(role)), identifier_(std::move(persistentIdentifier)) {}

    const std::string& role() const { return role_; }
    const std::string& persistentIdentifier() const { return identifier_; }
    std::shared_ptr<UISceneConfiguration> configuration() const { return configuration_; }
    void setConfiguration(std::shared_ptr<UISceneConfiguration> configuration) { configuration_ = std::move(configuration); }
    std::shared_ptr<UIScene> scene() const { return scene_.lock(); }
    void setScene(const std::shared_ptr<UIScene>& scene) { scene_ = scene; }

private:
    std::string role_;
    std::string identifier_;
    std::shared_ptr<UISceneConfiguration> configuration_;
    std::weak_ptr<UIScene> scene_;
};

class UIScene : public UIResponder {
public:
    explicit UIScene(std::shared_ptr<UISceneSession> session) : session_(std::move(session)) {}

    const std::shared_ptr<UISceneSession>& session() const { return session_; }
    // The scene keeps its delegate, as on the platform.
    std::shared_ptr<UISceneDelegate> delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<UISceneDelegate> delegate) { delegate_ = std::move(delegate); }
    UISceneActivationState activationState() const { return state_; }
    // Moves the state and tells the delegate the steps in between.
    void setActivationState(UISceneActivationState state);
    std::string title;

private:
    std::shared_ptr<UISceneSession> session_;
    std::shared_ptr<UISceneDelegate> delegate_;
    UISceneActivationState state_ = UISceneActivationState::unattached;
};

class UIWindowScene : public UIScene {
public:
    using UIScene::UIScene;

    // The scene's live windows, oldest first (windows are kept by their owners).
    std::vector<std::shared_ptr<UIWindow>> windows() const;
    std::shared_ptr<UIScreen> screen() const;
    UIInterfaceOrientation interfaceOrientation() const;

    // UIWindow's side.
    void addWindow(const std::shared_ptr<UIWindow>& window);
    void removeWindow(const UIWindow* window);

private:
    mutable std::vector<std::weak_ptr<UIWindow>> windows_;
};
