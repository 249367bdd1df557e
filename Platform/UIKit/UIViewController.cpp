/*
 * Loads a controller's view on first use, tracks whether it is on screen, and links it to its
 * parent and children. Appearance runs in pairs: beginAppearanceTransition sends the will call and
 * endAppearanceTransition the did call, first to this controller, then to the children it forwards
 * to. Parents own their children, while the link back is weak. Modal presentation is handed over
 * to UIPresentationMachinery. Methods that pass the controller on need it to be owned by a
 * shared_ptr.
 */
#include "Platform/UIKit/UIViewController.h"

#include "Platform/Foundation/Log.h"
#include "Platform/UIKit/FreedMemory.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UINib.h"
#include "Platform/UIKit/UIPopoverPresentationController.h"
#include "Platform/UIKit/UIPresentationMachinery.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIView.h"
#include "Platform/UIKit/UIWindow.h"

#include <algorithm>

UIViewController::UIViewController() = default;

UIViewController::UIViewController(std::optional<std::string> nibName, std::shared_ptr<Bundle>)
    : nibName_(std::move(nibName)) {}

UIViewController::~UIViewController() {
    // Only screens that were shown hold pictures worth handing back.
    if (view_) FreedMemory::releaseSoon();
}

std::shared_ptr<UIView> UIViewController::view() {
    if (view_) return view_;
    // Reached when loadView asks for view() before it has called setView, which would otherwise
    // recurse without end.
    if (loadingView_) fatalError("UIViewController: the view was asked for while it loads");
    loadingView_ = true;
    loadView();
    loadingView_ = false;
    if (!view_) fatalError("UIViewController: loadView made no view");
    // The view is set and the flag cleared by now, so viewDidLoad may itself call view().
    viewDidLoad();
    return view_;
}

void UIViewController::setView(std::shared_ptr<UIView> view) {
    if (view_ && view_ != view) view_->setViewController({});
    view_ = std::move(view);
    if (view_) view_->setViewController(weak_from_this());
}

void UIViewController::loadView() {
    if (nibName_) {
        // The nib's factory connects the outlets and usually the view itself.
        auto views = UINib::make(*nibName_)->instantiate(this);
        // A view outlet connected by the nib wins; the first top-level view is only the fallback.
        if (!view_ && !views.empty()) setView(views.front());
        if (!view_) fatalError("Nib '" + *nibName_ + "' was loaded but the view outlet was not set");
        return;
    }
    setView(std::make_shared<UIView>(UIScreen::main()->bounds()));
}

// Repeated calls in the same direction are ignored, but a running appearance may turn into a
// disappearance and the reverse; the end call then follows the last direction.
void UIViewController::beginAppearanceTransition(bool isAppearing, bool animated) {
    if (isAppearing) {
        if (appearance_ == Appearance::appeared || appearance_ == Appearance::appearing) return;
        // Loading comes first, so viewDidLoad runs before viewWillAppear.
        view();
        appearance_ = Appearance::appearing;
        appearanceAnimated_ = animated;
        viewWillAppear(animated);
    } else {
        if (appearance_ == Appearance::disappeared || appearance_ == Appearance::disappearing) return;
        appearance_ = Appearance::disappearing;
        appearanceAnimated_ = animated;
        viewWillDisappear(animated);
    }
    for (auto& child : childrenForAppearanceForwarding()) child->beginAppearanceTransition(isAppearing, animated);
}

// Without an open begin call this does nothing, for the children too. The animated flag is the one
// that the begin call stored.
void UIViewController::endAppearanceTransition() {
    if (appearance_ == Appearance::appearing) {
        appearance_ = Appearance::appeared;
        viewDidAppear(appearanceAnimated_);
    } else if (appearance_ == Appearance::disappearing) {
        appearance_ = Appearance::disappeared;
        viewDidDisappear(appearanceAnimated_);
    } else {
        return;
    }
    for (auto& child : childrenForAppearanceForwarding()) child->endAppearanceTransition();
}

std::shared_ptr<UIResponder> UIViewController::next() const {
    if (view_) {
        if (auto superview = view_->superview()) return superview;
    }
    if (auto parent = parent_.lock()) return parent;
    return presenting_.lock();
}

void UIViewController::addChild(const std::shared_ptr<UIViewController>& child) {
    if (!child || child.get() == this) fatalError("UIViewController: a controller cannot be its own child");
    if (child->parent().get() == this) return;
    // A child with another parent gets willMoveToParent with the new one, then
    // didMoveToParent(nullptr) from its removal, and only then joins the list. didMoveToParent
    // with the new parent is not sent here.
    child->willMoveToParent(self());
    if (child->parent()) child->removeFromParent();
    children_.push_back(child);
    child->parent_ = self();
}

void UIViewController::removeFromParent() {
    auto parent = parent_.lock();
    if (!parent) return;
    // The parent's list may hold the last owning pointer, so this one keeps the controller alive
    // through didMoveToParent.
    auto keep = self();
    parent->detachChild(keep);
    didMoveToParent(nullptr);
}

std::vector<std::shared_ptr<UIViewController>> UIViewController::childrenForAppearanceForwarding() const {
    std::vector<std::shared_ptr<UIViewController>> shown;
    if (!view_) return shown;
    for (auto& child : children_) {
        // viewIfLoaded keeps this check from loading the views of children that have none yet.
        auto childView = child->viewIfLoaded();
        if (childView && childView->isDescendant(view_.get())) shown.push_back(child);
    }
    return shown;
}

void UIViewController::setChildrenOrder(std::vector<std::shared_ptr<UIViewController>> children) {
    children_ = std::move(children);
}

// The caller passes a pointer held outside children_, as the erase would disturb a reference into
// that list.
void UIViewController::detachChild(const std::shared_ptr<UIViewController>& child) {
    children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end());
    child->parent_.reset();
}

std::shared_ptr<UINavigationController> UIViewController::navigationController() const {
    // Starts at the parent, so a navigation controller does not find itself; the nearest one above
    // wins.
    for (auto parent = parent_.lock(); parent; parent = parent->parent()) {
        if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(parent)) return navigation;
    }
    return nullptr;
}

void UIViewController::present(const std::shared_ptr<UIViewController>& controller, bool animated,
                               Completion completion) {
    UIPresentationMachinery::present(self(), controller, animated, std::move(completion));
}

void UIViewController::dismiss(bool animated, Completion completion) {
    UIPresentationMachinery::dismiss(self(), animated, std::move(completion));
}

std::shared_ptr<UIViewController> UIViewController::presentedViewController() const {
    return UIPresentationMachinery::presentedViewController(*this);
}

bool UIViewController::isBeingPresented() const { return UIPresentationMachinery::isBeing(*this, true); }

bool UIViewController::isBeingDismissed() const { return UIPresentationMachinery::isBeing(*this, false); }

std::shared_ptr<UIPresentationController> UIViewController::presentationController() const {
    return UIPresentationMachinery::presentationController(*this);
}

std::shared_ptr<UIPopoverPresentationController> UIViewController::popoverPresentationController() {
    if (modalPresentationStyle_ != UIModalPresentationStyle::popover) return nullptr;
    // Made on the first request and kept, so later calls get the same object with its settings.
    if (!popover_) popover_ = std::make_shared<UIPopoverPresentationController>(self(), nullptr);
    return popover_;
}

std::shared_ptr<UIViewControllerTransitionCoordinator> UIViewController::transitionCoordinator() const {
    return UIPresentationMachinery::transitionCoordinator(*this);
}

UITraitCollection UIViewController::traitCollection() const {
    // The nearest set style wins: if this controller has none and its parent is dark, the result
    // is dark and the window is not asked. The size comes from the window, or from the screen
    // while the view is in none.
    UIUserInterfaceStyle style = overrideStyle_;
    for (auto parent = parent_.lock(); style == UIUserInterfaceStyle::unspecified && parent; parent = parent->parent())
        style = parent->overrideUserInterfaceStyle();
    CGSize size = UIScreen::main()->bounds().size;
    if (view_) {
        if (auto window = std::dynamic_pointer_cast<UIWindow>(view_->window())) {
            size = window->bounds().size;
            if (style == UIUserInterfaceStyle::unspecified) style = window->overrideUserInterfaceStyle();
        }
    }
    return UITraitCollection::forPhone(size, UIScreen::main()->scale(), style);
}
