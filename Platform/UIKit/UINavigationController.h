#pragma once
// A stack of screens: pushing slides the new top in, popping slides it out; appearance
// calls reach only the top screen. The bar is a plain view the application keeps hidden.

#include "Platform/UIKit/UIView.h"
#include "Platform/UIKit/UIViewController.h"

#include <memory>
#include <vector>

class UINavigationController;
class UIGestureRecognizer;

class UINavigationControllerDelegate {
public:
    virtual ~UINavigationControllerDelegate() = default;
    virtual void willShow(UINavigationController& /*navigation*/, const std::shared_ptr<UIViewController>& /*controller*/,
                          bool /*animated*/) {}
    virtual void didShow(UINavigationController& /*navigation*/, const std::shared_ptr<UIViewController>& /*controller*/,
                         bool /*animated*/) {}
};

class UINavigationBar : public UIView {
public:
    using UIView::UIView;
};

class UINavigationController : public UIViewController {
public:
    UINavigationController();
    ~UINavigationController() override;
    // A navigation controller with the root screen at the bottom of its stack.
    static std::shared_ptr<UINavigationController> make(const std::shared_ptr<UIViewController>& root);

    const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const { return children(); }
    void setViewControllers(const std::vector<std::shared_ptr<UIViewController>>& controllers, bool animated);
    std::shared_ptr<UIViewController> topViewController() const;
    // What is presented over the stack, else the top screen.
    std::shared_ptr<UIViewController> visibleViewController() const;

    void pushViewController(const std::shared_ptr<UIViewController>& controller, bool animated);
    // Nothing when only the root is left.
    std::shared_ptr<UIViewController> popViewController(bool animated);
    std::vector<std::shared_ptr<UIViewController>> popToRootViewController(bool animated);
    std::vector<std::shared_ptr<UIViewController>> popToViewController(const std::shared_ptr<UIViewController>& controller,
                                                                       bool animated);

    std::shared_ptr<UINavigationBar> navigationBar();
    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated = false);
    // The edge-swipe back gesture; screens switch it off through isEnabled.
    std::shared_ptr<UIGestureRecognizer> interactivePopGestureRecognizer();

    std::shared_ptr<UINavigationControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<UINavigationControllerDelegate>& delegate) { delegate_ = delegate; }

    void loadView() override;

    static constexpr double kTransitionDuration = 0.35;

protected:
    std::vector<std::shared_ptr<UIViewController>> childrenForAppearanceForwarding() const override;

private:
    struct Transition;
    void transition(const std::shared_ptr<UIViewController>& from, const std::shared_ptr<UIViewController>& to,
                    bool push, bool animated, std::vector<std::shared_ptr<UIViewController>> removed, bool toIsNew);
    void finishRunningTransition();
    void install(const std::shared_ptr<UIViewController>& controller);
    bool appearanceActive() const;

    std::shared_ptr<UINavigationBar> bar_;
    bool barHidden_ = false;
    std::shared_ptr<UIGestureRecognizer> popRecognizer_;
    std::weak_ptr<UINavigationControllerDelegate> delegate_;
    std::shared_ptr<Transition> running_;
};
