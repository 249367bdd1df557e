#pragma once
// The application object: its delegate, connected scenes and windows, its state, and the
// requests it records for tests (URLs to open, the idle timer).

#include "Platform/Foundation/URL.h"
#include "Platform/UIKit/UIApplicationDelegate.h"
#include "Platform/UIKit/UIResponder.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class UIEvent;
class UIScene;
class UIWindow;
class UIWindowScene;

enum class UIApplicationState { active, inactive, background };

using UIBackgroundTaskIdentifier = std::uint64_t;
inline constexpr UIBackgroundTaskIdentifier UIBackgroundTaskInvalid = 0;

// The address of the application's own page in the system settings.
inline const std::string UIApplicationOpenSettingsURLString = "app-settings:";

class UIApplication : public UIResponder {
public:
    using DelegateFactory = std::function<std::shared_ptr<UIApplicationDelegate>()>;
    // Runs the main loop once launched (the window host, or headless); returns the exit status.
    using Runner = std::function<int(UIApplication&)>;

    static std::shared_ptr<UIApplication> shared();
    // Tests start from a new application object.
    static void resetShared();

    static const std::string& openSettingsURLString() { return UIApplicationOpenSettingsURLString; }

    std::shared_ptr<UIApplicationDelegate> delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<UIApplicationDelegate> delegate) { delegate_ = std::move(delegate); }

    std::vector<std::shared_ptr<UIScene>> connectedScenes() const { return scenes_; }
    // Every window of the connected window scenes, scene by scene.
    std::vector<std::shared_ptr<UIWindow>> windows() const;
    std::shared_ptr<UIWindow> keyWindow() const;
    UIApplicationState applicationState() const { return state_; }

    // Recorded, never performed: the stand-in has no other applications.
    void open(const URL& url, const std::map<std::string, std::any>& options = {},
              std::function<void(bool)> completion = nullptr);
    bool canOpenURL(const URL& url) const;
    const std::vector<URL>& openedURLs() const { return openedURLs_; }

    bool isIdleTimerDisabled() const { return idleTimerDisabled_; }
    void setIdleTimerDisabled(bool disabled) { idleTimerDisabled_ = disabled; }

    // Delivers a touch event to the key window.
    void sendEvent(const UIEvent& event);

    // Work the user is owed even when they quit (a save): a quit waits until every task begun
    // has ended. Any thread; each task is ended once.
    UIBackgroundTaskIdentifier beginBackgroundTask();
    void endBackgroundTask(UIBackgroundTaskIdentifier task);

    // --- Life cycle, driven by UIApplicationMain, the host and tests ---
    // didFinishLaunching, the first window scene's connection and activation.
    void launch(std::shared_ptr<UIApplicationDelegate> delegate, const UIApplicationLaunchOptions& options = {});
    std::shared_ptr<UIWindowScene> connectWindowScene();
    void disconnect(const std::shared_ptr<UIScene>& scene);
    void becomeActive();
    void resignActive();
    void enterBackground();
    void enterForeground();
    // Tells the delegate and observers the application ends; scenes disconnect.
    void terminate();
    // For the host's quit: runs the block on the main thread once no background task is held,
    // at once when none is. The main loop keeps running meanwhile, as the tasks' steps may be
    // posted to it.
    void whenBackgroundTasksEnd(std::function<void()> block);

    // --- Entry support ---
    static void registerDelegateClass(const std::string& className, DelegateFactory factory);
    static std::shared_ptr<UIApplicationDelegate> makeDelegate(const std::string& className);
    static void setRunner(Runner runner);
    static const Runner& runner();

private:
    void setState(UIApplicationState state);

    std::shared_ptr<UIApplicationDelegate> delegate_;
    std::vector<std::shared_ptr<UIScene>> scenes_;
    UIApplicationState state_ = UIApplicationState::inactive;
    std::vector<URL> openedURLs_;
    bool idleTimerDisabled_ = false;
    bool launched_ = false;
    int sessionCounter_ = 0;
};

#define UIAPPLICATION_DELEGATE_CLASS(Class)                                                       \
    static const bool Class##_applicationDelegateClass = (UIApplication::registerDelegateClass(   \
        #Class, [] { return std::static_pointer_cast<UIApplicationDelegate>(std::make_shared<Class>()); }), true)
