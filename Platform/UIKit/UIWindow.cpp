/*
 * Ties a root controller and its view to a window, and tracks which window is key. setVisible and
 * setRootViewController send the controllers matching begin and end appearance calls, placed
 * around the change when a view is shown, hidden or removed. The key window is one weak reference
 * shared by all windows, so it does not keep a window alive.
 */
#include "Platform/UIKit/UIWindow.h"

#include "Platform/UIKit/UIEvent.h"
#include "Platform/UIKit/UIScene.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIViewController.h"

namespace {
std::weak_ptr<UIWindow>& keyWindowRef() {
    static std::weak_ptr<UIWindow> window;
    return window;
}

// The margins of a 390 × 844 phone with a notch.
constexpr UIEdgeInsets kPortraitInsets{47, 0, 34, 0};
constexpr UIEdgeInsets kLandscapeInsets{0, 47, 21, 47};
}  // namespace

// Starts hidden, so a root set before the window is shown gets its appearance calls from
// setVisible.
UIWindow::UIWindow(const CGRect& frame) : UIView(frame) { setHidden(true); }

UIWindow::~UIWindow() = default;

std::shared_ptr<UIWindow> UIWindow::make(const std::shared_ptr<UIWindowScene>& scene) {
    auto window = std::make_shared<UIWindow>(UIScreen::main()->bounds());
    // Attached after construction, because setWindowScene uses shared_from_this, which does not
    // work in a constructor.
    window->setWindowScene(scene);
    return window;
}

void UIWindow::setWindowScene(const std::shared_ptr<UIWindowScene>& scene) {
    auto self = std::static_pointer_cast<UIWindow>(shared_from_this());
    if (auto old = scene_.lock()) old->removeWindow(self.get());
    scene_ = scene;
    if (scene) scene->addWindow(self);
}

void UIWindow::setRootViewController(const std::shared_ptr<UIViewController>& controller) {
    if (controller == rootViewController_) return;
    auto old = rootViewController_;
    const bool visible = !isHidden();
    if (old) {
        if (visible) old->beginAppearanceTransition(false, false);
        // The old view goes between the will and did calls, and only if it is still directly in
        // this window.
        if (auto oldView = old->viewIfLoaded(); oldView && oldView->superview().get() == this) oldView->removeFromSuperview();
        if (visible) old->endAppearanceTransition();
    }
    rootViewController_ = controller;
    if (!controller) return;
    auto rootView = controller->view();
    rootView->setFrame(bounds());
    rootView->autoresizingMask =
        static_cast<UIViewAutoresizing>(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // Index 0 keeps the root view below the window's other subviews.
    insertSubview(rootView, 0);
    if (visible) {
        controller->beginAppearanceTransition(true, false);
        controller->endAppearanceTransition();
    }
}

void UIWindow::setVisible(bool visible) {
    if (visible == !isHidden()) return;
    if (rootViewController_) rootViewController_->beginAppearanceTransition(visible, false);
    setHidden(!visible);
    if (rootViewController_) rootViewController_->endAppearanceTransition();
    // Hiding the key window leaves none; no other window takes over here.
    if (!visible && isKeyWindow()) keyWindowRef().reset();
}

void UIWindow::makeKeyAndVisible() {
    // Key first, so keyWindow() already gives this window when viewWillAppear runs.
    makeKey();
    setVisible(true);
}

void UIWindow::makeKey() { keyWindowRef() = std::static_pointer_cast<UIWindow>(shared_from_this()); }

bool UIWindow::isKeyWindow() const { return keyWindowRef().lock().get() == this; }

std::shared_ptr<UIWindow> UIWindow::keyWindow() { return keyWindowRef().lock(); }

UIEdgeInsets UIWindow::safeAreaInsets() const {
    if (safeAreaOverride_) return *safeAreaOverride_;
    // A window of 844 × 390 is wider than high and gets the landscape insets; a square one counts
    // as portrait.
    return bounds().size.width > bounds().size.height ? kLandscapeInsets : kPortraitInsets;
}

UITraitCollection UIWindow::traitCollection() const {
    return UITraitCollection::forPhone(bounds().size, UIScreen::main()->scale(), overrideStyle_);
}

void UIWindow::sendEvent(const UIEvent& event) { UITouchDispatcher::send(*this, event); }
