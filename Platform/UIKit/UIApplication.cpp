/*
 * Drives the application through its states and routes events to windows. A launch stores the
 * delegate, tells it of the launch, connects a window scene and activates. Becoming active,
 * resigning and entering the background each move the scenes first, then the state, then tell the
 * delegate and last the notification's observers; entering the foreground tells them first. The
 * delegate classes, the runner and the background tasks live outside the application object, so
 * replacing that object leaves them as they were. The background tasks have their own lock, since
 * they may end on other threads.
 */
#include "Platform/UIKit/UIApplication.h"

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/UIEvent.h"
#include "Platform/UIKit/UIFactoryRegistry.h"
#include "Platform/UIKit/UIScene.h"
#include "Platform/UIKit/UISceneDelegate.h"
#include "Platform/UIKit/UITouch.h"
#include "Platform/UIKit/UIWindow.h"

#include <algorithm>
#include <mutex>
#include <set>

namespace {
std::shared_ptr<UIApplication>& sharedRef() {
    static std::shared_ptr<UIApplication> application;
    return application;
}

// Built on first use, because UIAPPLICATION_DELEGATE_CLASS registers from static initializers in
// other files, whose order is not fixed.
UIFactoryRegistry<UIApplication::DelegateFactory>& delegateClasses() {
    static UIFactoryRegistry<UIApplication::DelegateFactory> classes;
    return classes;
}

// The lock guards every field. Blocks wait only while some task is held: the call that ends the
// last task takes them all out.
struct BackgroundTasks {
    std::mutex lock;
    std::set<UIBackgroundTaskIdentifier> held;
    // Incremented before use, so the first task is 1 and 0 stays free for UIBackgroundTaskInvalid.
    UIBackgroundTaskIdentifier last = UIBackgroundTaskInvalid;
    std::vector<std::function<void()>> waiting;
};

// Never destroyed: a worker may end its task while the program ends.
BackgroundTasks& backgroundTasks() {
    static BackgroundTasks* tasks = new BackgroundTasks;
    return *tasks;
}

UIApplication::Runner& runnerRef() {
    static UIApplication::Runner runner;
    return runner;
}
}  // namespace

std::shared_ptr<UIApplication> UIApplication::shared() {
    auto& application = sharedRef();
    if (!application) application = std::make_shared<UIApplication>();
    return application;
}

// Whoever still holds the old object keeps it alive, but shared() no longer returns it.
void UIApplication::resetShared() { sharedRef() = std::make_shared<UIApplication>(); }

// Collected anew on each call in the order the scenes connected; a scene that is not a window
// scene adds nothing.
std::vector<std::shared_ptr<UIWindow>> UIApplication::windows() const {
    std::vector<std::shared_ptr<UIWindow>> all;
    for (auto& scene : scenes_) {
        if (auto windowScene = std::dynamic_pointer_cast<UIWindowScene>(scene)) {
            auto windows = windowScene->windows();
            all.insert(all.end(), windows.begin(), windows.end());
        }
    }
    return all;
}

std::shared_ptr<UIWindow> UIApplication::keyWindow() const {
    for (auto& window : windows()) {
        if (window->isKeyWindow()) return window;
    }
    return nullptr;
}

// The options are ignored, and the completion is told true whatever the URL.
void UIApplication::open(const URL& url, const std::map<std::string, std::any>&, std::function<void(bool)> completion) {
    openedURLs_.push_back(url);
    // The platform answers on a later turn of the main loop.
    if (completion) RunLoop::main().perform([completion] { completion(true); });
}

// Tests only that a scheme is present, not that something handles it.
bool UIApplication::canOpenURL(const URL& url) const { return !url.scheme().empty(); }

// The first touch's window decides. The key window is the fallback for an event without touches or
// whose first touch has no window, and with no key window either the event is dropped.
void UIApplication::sendEvent(const UIEvent& event) {
    std::shared_ptr<UIWindow> window;
    if (!event.allTouches().empty()) window = std::dynamic_pointer_cast<UIWindow>(event.allTouches().front()->window());
    if (!window) window = keyWindow();
    if (window) window->sendEvent(event);
}

UIBackgroundTaskIdentifier UIApplication::beginBackgroundTask() {
    BackgroundTasks& tasks = backgroundTasks();
    std::lock_guard<std::mutex> guard(tasks.lock);
    tasks.held.insert(++tasks.last);
    return tasks.last;
}

void UIApplication::endBackgroundTask(UIBackgroundTaskIdentifier task) {
    BackgroundTasks& tasks = backgroundTasks();
    std::vector<std::function<void()>> ready;
    {
        // The blocks are moved out under the lock but posted after it is released, so the run loop
        // is never entered with the lock held.
        std::lock_guard<std::mutex> guard(tasks.lock);
        // Nothing is erased for a task never begun, one already ended or UIBackgroundTaskInvalid,
        // so all three stop the program.
        if (tasks.held.erase(task) == 0) fatalError("UIApplication: ended a background task that was not begun");
        // With tasks 1 and 2 held, ending 1 leaves the blocks waiting and ending 2 releases them.
        if (tasks.held.empty()) ready.swap(tasks.waiting);
    }
    for (auto& block : ready) RunLoop::main().perform(std::move(block));
}

void UIApplication::whenBackgroundTasksEnd(std::function<void()> block) {
    BackgroundTasks& tasks = backgroundTasks();
    {
        std::lock_guard<std::mutex> guard(tasks.lock);
        // The test and the push share one lock; otherwise the last task could end between them and
        // leave the block waiting with nothing to release it.
        if (!tasks.held.empty()) return tasks.waiting.push_back(std::move(block));
    }
    // Runs on the calling thread with the lock released, so the block may itself begin or end
    // tasks.
    block();
}

void UIApplication::launch(std::shared_ptr<UIApplicationDelegate> delegate, const UIApplicationLaunchOptions& options) {
    if (launched_) fatalError("UIApplication: launched twice");
    // Set before the delegate is called, so a second launch from inside its launch method is
    // caught too.
    launched_ = true;
    delegate_ = std::move(delegate);
    setState(UIApplicationState::inactive);
    // The delegate hears of the launch before any scene exists, and its result is not used.
    if (delegate_) delegate_->application(*this, options);
    connectWindowScene();
    becomeActive();
}

std::shared_ptr<UIWindowScene> UIApplication::connectWindowScene() {
    // The counter belongs to the application object: the first session is scene-session-1, and a
    // new object starts there again.
    auto session = std::make_shared<UISceneSession>(UIWindowSceneSessionRoleApplication,
                                                    "scene-session-" + std::to_string(++sessionCounter_));
    const UISceneConnectionOptions options;
    auto configuration = delegate_ ? delegate_->application(*this, session, options) : nullptr;
    // Reached with no delegate as well as with one that leaves the choice open by returning null.
    if (!configuration)
        configuration = std::make_shared<UISceneConfiguration>(std::nullopt, UIWindowSceneSessionRoleApplication);
    session->setConfiguration(configuration);
    auto scene = std::make_shared<UIWindowScene>(session);
    session->setScene(scene);
    scene->setDelegate(configuration->makeDelegate());
    scenes_.push_back(scene);
    // The scene is already in scenes_ here, so windows() can find the windows its delegate adds to
    // it.
    if (auto delegate = scene->delegate()) delegate->scene(scene, session, options);
    scene->setActivationState(UISceneActivationState::foregroundInactive);
    return scene;
}

void UIApplication::disconnect(const std::shared_ptr<UIScene>& scene) {
    auto found = std::find(scenes_.begin(), scenes_.end(), scene);
    if (found == scenes_.end()) return;
    // Removed before its state changes, so code reacting to the change no longer finds it among
    // the connected scenes. An unknown scene was ignored above.
    scenes_.erase(found);
    scene->setActivationState(UISceneActivationState::unattached);
}

void UIApplication::setState(UIApplicationState state) { state_ = state; }

void UIApplication::becomeActive() {
    if (state_ == UIApplicationState::active) return;
    for (auto& scene : scenes_) scene->setActivationState(UISceneActivationState::foregroundActive);
    setState(UIApplicationState::active);
    if (delegate_) delegate_->applicationDidBecomeActive(*this);
    // shared_from_this needs an object owned by a shared_ptr, which is how shared() and
    // resetShared() make it.
    NotificationCenter::defaultCenter().post(UIApplicationDidBecomeActiveNotification, shared_from_this());
}

void UIApplication::resignActive() {
    // Does nothing unless active, which lets enterBackground and terminate call it without
    // checking the state.
    if (state_ != UIApplicationState::active) return;
    for (auto& scene : scenes_) scene->setActivationState(UISceneActivationState::foregroundInactive);
    setState(UIApplicationState::inactive);
    if (delegate_) delegate_->applicationWillResignActive(*this);
    NotificationCenter::defaultCenter().post(UIApplicationWillResignActiveNotification, shared_from_this());
}

void UIApplication::enterBackground() {
    if (state_ == UIApplicationState::background) return;
    // An active application passes through inactive, so its delegate hears of resigning before it
    // hears of the background.
    resignActive();
    for (auto& scene : scenes_) scene->setActivationState(UISceneActivationState::background);
    setState(UIApplicationState::background);
    if (delegate_) delegate_->applicationDidEnterBackground(*this);
    NotificationCenter::defaultCenter().post(UIApplicationDidEnterBackgroundNotification, shared_from_this());
}

void UIApplication::enterForeground() {
    if (state_ != UIApplicationState::background) return;
    // The delegate and observers are told while applicationState() still answers background.
    if (delegate_) delegate_->applicationWillEnterForeground(*this);
    NotificationCenter::defaultCenter().post(UIApplicationWillEnterForegroundNotification, shared_from_this());
    for (auto& scene : scenes_) scene->setActivationState(UISceneActivationState::foregroundInactive);
    setState(UIApplicationState::inactive);
    becomeActive();
}

void UIApplication::terminate() {
    resignActive();
    if (delegate_) delegate_->applicationWillTerminate(*this);
    NotificationCenter::defaultCenter().post(UIApplicationWillTerminateNotification, shared_from_this());
    // A copy, because disconnect erases from scenes_ while the loop runs.
    auto scenes = scenes_;
    for (auto& scene : scenes) disconnect(scene);
}

void UIApplication::registerDelegateClass(const std::string& className, DelegateFactory factory) {
    if (!delegateClasses().add(className, std::move(factory)))
        fatalError("Application delegate class '" + className + "' registered twice");
}

std::shared_ptr<UIApplicationDelegate> UIApplication::makeDelegate(const std::string& className) {
    auto factory = delegateClasses().find(className);
    if (!factory) fatalError("Unable to instantiate the UIApplication delegate of class " + className);
    return (*factory)();
}

// With an empty runner, UIApplicationMain runs the main loop itself.
void UIApplication::setRunner(Runner runner) { runnerRef() = std::move(runner); }

const UIApplication::Runner& UIApplication::runner() { return runnerRef(); }
