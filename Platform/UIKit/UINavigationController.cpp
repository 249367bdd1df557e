/*
 * Keeps a stack of screens as child controllers, the last one on top, and shows the top one's view
 * behind the navigation bar. Push, pop and replacement finish any running transition before they
 * change the children, and then, when the top changes, call transition(). That places the new view
 * and either ends at once or slides both views. finishRunningTransition() is the one ending for
 * both cases: it takes old views out, sends the remaining parent and appearance calls and tells
 * the delegate. running_ holds the transition in progress.
 */
#include "Platform/UIKit/UINavigationController.h"

#include "Platform/Foundation/Log.h"
#include "Platform/UIKit/UIGestureRecognizer.h"
#include "Platform/UIKit/UIScreen.h"

#include <algorithm>

namespace {
constexpr CGFloat kBarHeight = 44;
// The screen underneath moves a third of the way while the top slides.
constexpr CGFloat kParallax = 0.3;

bool contains(const std::vector<std::shared_ptr<UIViewController>>& list, const std::shared_ptr<UIViewController>& c) {
    return std::find(list.begin(), list.end(), c) != list.end();
}

const UIViewAutoresizing kFlexibleSize =
    static_cast<UIViewAutoresizing>(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
}  // namespace

// What the ending needs to know, recorded at the start because the children have already changed
// by then. The animation's completion holds the same object to tell whether its transition is
// still the running one.
struct UINavigationController::Transition {
    std::shared_ptr<UIViewController> from;
    std::shared_ptr<UIViewController> to;
    std::vector<std::shared_ptr<UIViewController>> removed;
    // Set when the new top was just added as a child, so its didMoveToParent is still owed at the
    // end.
    bool toIsNew = false;
    bool animated = false;
    bool appearance = false;
    bool done = false;
};

UINavigationController::UINavigationController() = default;
UINavigationController::~UINavigationController() = default;

std::shared_ptr<UINavigationController> UINavigationController::make(const std::shared_ptr<UIViewController>& root) {
    auto navigation = std::make_shared<UINavigationController>();
    if (root) navigation->pushViewController(root, false);
    return navigation;
}

std::shared_ptr<UIViewController> UINavigationController::topViewController() const {
    return children().empty() ? nullptr : children().back();
}

std::shared_ptr<UIViewController> UINavigationController::visibleViewController() const {
    if (auto presented = presentedViewController()) return presented;
    return topViewController();
}

void UINavigationController::loadView() {
    auto content = std::make_shared<UIView>(UIScreen::main()->bounds());
    setView(content);
    content->addSubview(navigationBar());
    // The bar must already be in place, because install() inserts below it. Of the screens pushed
    // before the view was loaded, only the top one is installed.
    if (auto top = topViewController()) install(top);
}

void UINavigationController::install(const std::shared_ptr<UIViewController>& controller) {
    auto content = view();
    auto controllerView = controller->view();
    controllerView->setFrame(content->bounds());
    controllerView->autoresizingMask = kFlexibleSize;
    content->insertSubviewBelow(controllerView, bar_.get());
}

std::shared_ptr<UINavigationBar> UINavigationController::navigationBar() {
    if (!bar_) {
        const CGFloat width = UIScreen::main()->bounds().size.width;
        bar_ = std::make_shared<UINavigationBar>(CGRect{0, 0, width, kBarHeight});
        bar_->autoresizingMask = UIViewAutoresizingFlexibleWidth;
        // The bar may be made long after the hidden flag was set, so it picks the flag up here.
        bar_->setHidden(barHidden_);
    }
    return bar_;
}

// The change takes effect at once, whatever the second argument says.
void UINavigationController::setNavigationBarHidden(bool hidden, bool) {
    barHidden_ = hidden;
    navigationBar()->setHidden(hidden);
}

std::shared_ptr<UIGestureRecognizer> UINavigationController::interactivePopGestureRecognizer() {
    if (!popRecognizer_) {
        popRecognizer_ = std::make_shared<UIGestureRecognizer>();
        popRecognizer_->name = "interactivePop";
    }
    return popRecognizer_;
}

bool UINavigationController::appearanceActive() const { return isInAppearance(); }

std::vector<std::shared_ptr<UIViewController>> UINavigationController::childrenForAppearanceForwarding() const {
    auto top = topViewController();
    // During a transition nothing is forwarded, because transition() and its ending send the
    // appearance calls themselves and the screens would get them twice.
    if (running_ || !top || !isViewLoaded()) return {};
    auto topView = top->viewIfLoaded();
    if (!topView || !topView->isDescendant(viewIfLoaded().get())) return {};
    return {top};
}

void UINavigationController::pushViewController(const std::shared_ptr<UIViewController>& controller, bool animated) {
    if (!controller) fatalError("UINavigationController: cannot push a null view controller");
    if (controller->parent().get() == this || contains(children(), controller))
        fatalError("Pushing the same view controller instance more than once is not supported");
    if (controller->parent()) fatalError("UINavigationController: the pushed view controller already has a parent");
    if (controller->presentingViewController()) fatalError("UINavigationController: cannot push a presented view controller");
    // Ends the earlier slide now, so its old view is gone and its calls are sent before the stack
    // changes again.
    finishRunningTransition();
    auto from = topViewController();
    addChild(controller);
    // The first screen has nothing to slide over, so it appears without animation.
    transition(from, controller, true, animated && from != nullptr, {}, true);
}

std::shared_ptr<UIViewController> UINavigationController::popViewController(bool animated) {
    // The root is never popped.
    if (children().size() < 2) return nullptr;
    auto popped = popToViewController(children()[children().size() - 2], animated);
    // The list comes top first, so its front is the screen that was showing.
    return popped.empty() ? nullptr : popped.front();
}

std::vector<std::shared_ptr<UIViewController>> UINavigationController::popToRootViewController(bool animated) {
    if (children().empty()) return {};
    return popToViewController(children().front(), animated);
}

std::vector<std::shared_ptr<UIViewController>> UINavigationController::popToViewController(
    const std::shared_ptr<UIViewController>& controller, bool animated) {
    finishRunningTransition();
    // A copy, since detaching screens below changes the children.
    auto list = children();
    auto found = std::find(list.begin(), list.end(), controller);
    // Nothing to pop when the controller is not on the stack or is already its top.
    if (found == list.end() || found + 1 == list.end()) return {};
    // With A, B, C, D on the stack, popping to B removes C and D and slides D away; the caller
    // gets D, C.
    std::vector<std::shared_ptr<UIViewController>> removed(found + 1, list.end());
    auto from = list.back();
    // The screens leave the stack here, but their didMoveToParent waits until the transition has
    // ended.
    for (auto& gone : removed) {
        gone->willMoveToParent(nullptr);
        detachChild(gone);
    }
    transition(from, controller, false, animated, removed, false);
    // The platform returns the popped screens top first.
    std::reverse(removed.begin(), removed.end());
    return removed;
}

void UINavigationController::setViewControllers(const std::vector<std::shared_ptr<UIViewController>>& controllers,
                                                bool animated) {
    finishRunningTransition();
    auto old = children();
    auto oldTop = topViewController();
    std::vector<std::shared_ptr<UIViewController>> removed;
    for (auto& controller : old) {
        if (contains(controllers, controller)) continue;
        controller->willMoveToParent(nullptr);
        detachChild(controller);
        removed.push_back(controller);
    }
    auto newTop = controllers.empty() ? nullptr : controllers.back();
    for (auto& controller : controllers) {
        if (contains(old, controller)) continue;
        if (controller->parent()) fatalError("UINavigationController: a view controller in the new stack has a parent");
        addChild(controller);
        // Screens below the new top take no part in the transition, so they are told at once; the
        // top is told when it ends.
        if (controller != newTop) controller->didMoveToParent(std::static_pointer_cast<UIViewController>(shared_from_this()));
    }
    // Kept screens stay in their old order with the added ones behind them, so the requested order
    // has to be set. Going from A, B, C to C, D, A leaves A, C, D until this call.
    setChildrenOrder(controllers);
    // With the same top there is nothing to slide, but the removed screens still need their last
    // call.
    if (newTop == oldTop) {
        for (auto& gone : removed) gone->didMoveToParent(nullptr);
        return;
    }
    // A new top slides in as a push even when it was already lower in the old stack.
    transition(oldTop, newTop, true, animated && oldTop != nullptr, removed, !contains(old, newTop));
}

void UINavigationController::transition(const std::shared_ptr<UIViewController>& from,
                                        const std::shared_ptr<UIViewController>& to, bool push, bool animated,
                                        std::vector<std::shared_ptr<UIViewController>> removed, bool toIsNew) {
    auto t = std::make_shared<Transition>();
    t->from = from;
    t->to = to;
    t->removed = std::move(removed);
    t->toIsNew = toIsNew;
    t->animated = animated;
    t->appearance = isViewLoaded() && appearanceActive();
    // Set before the calls below, so appearance forwarding is already off when they run.
    running_ = t;
    // Without a loaded view there is nothing to place or slide; loadView() installs the top screen
    // later.
    if (!isViewLoaded() || !to) {
        finishRunningTransition();
        return;
    }
    auto content = view();
    const CGRect bounds = content->bounds();
    auto toView = to->view();
    toView->setFrame(bounds);
    toView->autoresizingMask = kFlexibleSize;
    auto fromView = from ? from->viewIfLoaded() : nullptr;
    // A pushed view goes over the old one, just below the bar. A popped-to view goes under the old
    // one, which uncovers it while sliding away.
    if (push || !fromView || !fromView->isDescendant(content.get())) content->insertSubviewBelow(toView, bar_.get());
    else content->insertSubviewBelow(toView, fromView.get());
    if (t->appearance) {
        if (from) from->beginAppearanceTransition(false, animated);
        to->beginAppearanceTransition(true, animated);
    }
    if (auto delegate = delegate_.lock()) delegate->willShow(*this, to, animated);
    if (!animated || !fromView) {
        finishRunningTransition();
        return;
    }
    const CGFloat width = bounds.size.width;
    // On a width of 400, a push brings the new view in from 400 while the old one moves to -120; a
    // pop starts the new view at -120 and sends the old one to 400.
    toView->setFrame(bounds.offsetBy(push ? width : -width * kParallax, 0));
    std::weak_ptr<UIResponder> weak = weak_from_this();
    UIView::animate(kTransitionDuration, [toView, fromView, bounds, push, width] {
        toView->setFrame(bounds);
        fromView->setFrame(bounds.offsetBy(push ? -width * kParallax : width, 0));
    }, [weak, t](bool) {
        auto navigation = std::static_pointer_cast<UINavigationController>(weak.lock());
        // The weak pointer lets the controller go during the slide. If another transition has
        // taken over, this one was already finished, and its late completion must not end the new
        // one.
        if (navigation && navigation->running_ == t) navigation->finishRunningTransition();
    });
}

void UINavigationController::finishRunningTransition() {
    auto t = running_;
    if (!t || t->done) return;
    // Marked and released before the calls below, so that a screen or delegate starting another
    // transition from them does not finish this one twice.
    t->done = true;
    running_.reset();
    if (auto fromView = t->from ? t->from->viewIfLoaded() : nullptr; fromView && t->from != t->to) {
        if (fromView->superview() == viewIfLoaded()) {
            fromView->removeFromSuperview();
            // The slide left this view off to the side; it gets its full place back for the next
            // time it is shown.
            fromView->setFrame(view()->bounds());
        }
    }
    for (auto& gone : t->removed) {
        // The old top was handled above; the others can still have views in the hierarchy.
        if (gone == t->from) continue;
        if (auto goneView = gone->viewIfLoaded()) goneView->removeFromSuperview();
    }
    if (t->appearance) {
        if (t->from) t->from->endAppearanceTransition();
        if (t->to) t->to->endAppearanceTransition();
    }
    for (auto& gone : t->removed) gone->didMoveToParent(nullptr);
    if (t->toIsNew && t->to) t->to->didMoveToParent(std::static_pointer_cast<UIViewController>(shared_from_this()));
    if (auto delegate = delegate_.lock(); delegate && t->to) delegate->didShow(*this, t->to, t->animated);
}
