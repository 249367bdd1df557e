#pragma once
// The screen the user sees, for code that has no screen of its own at hand (review
// prompt, banners, the export flow), and the review request aimed at the foreground scene.

#include <memory>

class UIApplication;
class UIViewController;
class UIWindow;

// The first key window of the shared application, whatever application is passed.
std::shared_ptr<UIWindow> firstKeyWindow(const UIApplication& application);
// The visible screen of the key window's root navigation controller; none when the root
// is missing or is not a navigation controller.
std::shared_ptr<UIViewController> topVisibleViewController(const UIApplication& application);

// Schedules the store's review prompt on the main queue for the first foreground-active
// window scene; nothing when there is none.
void requestReviewInCurrentScene();
