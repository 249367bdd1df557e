#pragma once
// A screen: owns a lazily loaded view, receives the appearance calls in the platform's
// order, holds child controllers and presents other controllers modally.

#include "Platform/UIKit/UIResponder.h"
#include "Platform/UIKit/UITraitCollection.h"
#include "Platform/UIKit/UIViewControllerTransitioning.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Bundle;
class UIView;
class UIStoryboard;
class UINavigationController;
class UIPopoverPresentationController;
class UIPresentationController;
struct UIPresentationRecord;

class UIViewController : public UIResponder {
public:
    using Completion = std::function<void()>;

    UIViewController();
    // The view is later loaded from the nib of that name (its factory connects the outlets).
    explicit UIViewController(std::optional<std::string> nibName, std::shared_ptr<Bundle> bundle = nullptr);
    ~UIViewController() override;

    // --- The view ---
    std::shared_ptr<UIView> view();
    std::shared_ptr<UIView> viewIfLoaded() const { return view_; }
    void setView(std::shared_ptr<UIView> view);
    bool isViewLoaded() const { return view_ != nullptr; }
    void loadViewIfNeeded() { view(); }
    const std::optional<std::string>& nibName() const { return nibName_; }
    std::shared_ptr<UIStoryboard> storyboard() const { return storyboard_; }
    void setStoryboard(std::shared_ptr<UIStoryboard> storyboard) { storyboard_ = std::move(storyboard); }
    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }

    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void awakeFromNib() {}
    virtual void viewWillAppear(bool /*animated*/) {}
    virtual void viewDidAppear(bool /*animated*/) {}
    virtual void viewWillDisappear(bool /*animated*/) {}
    virtual void viewDidDisappear(bool /*animated*/) {}
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    virtual void didReceiveMemoryWarning() {}
    virtual bool prefersStatusBarHidden() const { return false; }

    // The platform's appearance forwarding; containers call these for their children.
    void beginAppearanceTransition(bool isAppearing, bool animated);
    void endAppearanceTransition();
    bool isVisible() const { return appearance_ == Appearance::appeared; }

    // The view's superview, else the presenting or parent controller.
    std::shared_ptr<UIResponder> next() const override;

    // --- Children ---
    const std::vector<std::shared_ptr<UIViewController>>& children() const { return children_; }
    std::shared_ptr<UIViewController> parent() const { return parent_.lock(); }
    void addChild(const std::shared_ptr<UIViewController>& child);
    void removeFromParent();
    virtual void willMoveToParent(const std::shared_ptr<UIViewController>& /*parent*/) {}
    virtual void didMoveToParent(const std::shared_ptr<UIViewController>& /*parent*/) {}
    std::shared_ptr<UINavigationController> navigationController() const;

    // --- Modal presentation ---
    // Refused (with a console line) when the presenting context already presents something.
    void present(const std::shared_ptr<UIViewController>& controller, bool animated, Completion completion = nullptr);
    // Dismisses what this controller presents, else this controller itself; nothing when neither exists.
    void dismiss(bool animated, Completion completion = nullptr);
    std::shared_ptr<UIViewController> presentedViewController() const;
    std::shared_ptr<UIViewController> presentingViewController() const { return presenting_.lock(); }
    bool isBeingPresented() const;
    bool isBeingDismissed() const;

    UIModalPresentationStyle modalPresentationStyle() const { return modalPresentationStyle_; }
    void setModalPresentationStyle(UIModalPresentationStyle style) { modalPresentationStyle_ = style; }
    // Held weakly, as on the platform: the presenting code keeps the delegate alive.
    std::shared_ptr<UIViewControllerTransitioningDelegate> transitioningDelegate() const {
        return transitioningDelegate_.lock();
    }
    void setTransitioningDelegate(const std::shared_ptr<UIViewControllerTransitioningDelegate>& delegate) {
        transitioningDelegate_ = delegate;
    }
    bool definesPresentationContext() const { return definesPresentationContext_; }
    void setDefinesPresentationContext(bool defines) { definesPresentationContext_ = defines; }
    bool isModalInPresentation() const { return modalInPresentation_; }
    void setModalInPresentation(bool modal) { modalInPresentation_ = modal; }
    // The controller of the presentation this controller is presented in, while it lasts.
    std::shared_ptr<UIPresentationController> presentationController() const;
    // Non-null for the popover style only.
    std::shared_ptr<UIPopoverPresentationController> popoverPresentationController();
    // The running transition that involves this controller, if any.
    std::shared_ptr<UIViewControllerTransitionCoordinator> transitionCoordinator() const;

    // --- Traits ---
    UIUserInterfaceStyle overrideUserInterfaceStyle() const { return overrideStyle_; }
    void setOverrideUserInterfaceStyle(UIUserInterfaceStyle style) { overrideStyle_ = style; }
    UITraitCollection traitCollection() const;

protected:
    // Containers that forward appearance to a subset of their children override this;
    // by default the children whose views are in this controller's view.
    virtual std::vector<std::shared_ptr<UIViewController>> childrenForAppearanceForwarding() const;
    // True from viewWillAppear until viewWillDisappear.
    bool isInAppearance() const { return appearance_ == Appearance::appearing || appearance_ == Appearance::appeared; }
    // Containers reorder or drop children without the move calls, which they send themselves.
    void setChildrenOrder(std::vector<std::shared_ptr<UIViewController>> children);
    void detachChild(const std::shared_ptr<UIViewController>& child);

private:
    friend class UIPresentationMachinery;
    enum class Appearance { disappeared, appearing, appeared, disappearing };

    std::shared_ptr<UIViewController> self() { return std::static_pointer_cast<UIViewController>(shared_from_this()); }

    std::shared_ptr<UIView> view_;
    std::optional<std::string> nibName_;
    std::shared_ptr<UIStoryboard> storyboard_;
    std::string title_;
    bool loadingView_ = false;
    Appearance appearance_ = Appearance::disappeared;
    bool appearanceAnimated_ = false;

    std::vector<std::shared_ptr<UIViewController>> children_;
    std::weak_ptr<UIViewController> parent_;

    UIModalPresentationStyle modalPresentationStyle_ = UIModalPresentationStyle::automatic;
    std::weak_ptr<UIViewControllerTransitioningDelegate> transitioningDelegate_;
    bool definesPresentationContext_ = false;
    bool modalInPresentation_ = false;
    UIUserInterfaceStyle overrideStyle_ = UIUserInterfaceStyle::unspecified;
    std::shared_ptr<UIPopoverPresentationController> popover_;

    // What this controller presents (owned), and who presents this controller.
    std::shared_ptr<UIPresentationRecord> presentation_;
    std::weak_ptr<UIViewController> presenting_;
    std::weak_ptr<UIPresentationRecord> presentedIn_;
};
