#pragma once
// The root of a view tree on screen: shows its root controller's view, takes touches
// from the application and is the key window when it receives them.

#include "Platform/UIKit/UIGeometry.h"
#include "Platform/UIKit/UITraitCollection.h"
#include "Platform/UIKit/UIView.h"

#include <memory>
#include <optional>

class UIEvent;
class UIViewController;
class UIWindowScene;

class UIWindow : public UIView {
public:
    // A window outside any scene (hidden until made visible).
    explicit UIWindow(const CGRect& frame);
    ~UIWindow() override;
    // A window of the scene, covering its screen.
    static std::shared_ptr<UIWindow> make(const std::shared_ptr<UIWindowScene>& scene);

    bool isWindow() const override { return true; }

    std::shared_ptr<UIViewController> rootViewController() const { return rootViewController_; }
    void setRootViewController(const std::shared_ptr<UIViewController>& controller);

    std::shared_ptr<UIWindowScene> windowScene() const { return scene_.lock(); }
    void setWindowScene(const std::shared_ptr<UIWindowScene>& scene);

    void makeKeyAndVisible();
    void makeKey();
    bool isKeyWindow() const;
    // The key window of the application, if any.
    static std::shared_ptr<UIWindow> keyWindow();

    // Shows or hides the window; the root controller appears or disappears with it.
    void setVisible(bool visible);

    // The phone's notch and home-indicator margins for the current orientation unless overridden.
    UIEdgeInsets safeAreaInsets() const;
    void setSafeAreaInsets(std::optional<UIEdgeInsets> insets) { safeAreaOverride_ = insets; }

    UIUserInterfaceStyle overrideUserInterfaceStyle() const { return overrideStyle_; }
    void setOverrideUserInterfaceStyle(UIUserInterfaceStyle style) { overrideStyle_ = style; }
    UITraitCollection traitCollection() const;

    // Delivers a touch event to the views of this window.
    void sendEvent(const UIEvent& event);

private:
    std::shared_ptr<UIViewController> rootViewController_;
    std::weak_ptr<UIWindowScene> scene_;
    std::optional<UIEdgeInsets> safeAreaOverride_;
    UIUserInterfaceStyle overrideStyle_ = UIUserInterfaceStyle::unspecified;
};
