/*
 * Builds a dimmed full-screen layer with two panels stacked on the same spot, then fades it in and
 * out around a long operation. loadView creates the views and fills the weak outlets, viewDidLoad
 * chooses the panel, and viewDidAppear raises the container's alpha from 0 to 1. updateProgress
 * rewrites the counter until a whole 100 starts dismissWithFade. It needs the view loaded first,
 * because the counter it writes to is created in loadView.
 */
#include "Src/Shell/ProgressShowViewController.h"

#include "Platform/Foundation/Log.h"
#include "Platform/UIKit/UIActivityIndicatorView.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIStoryboard.h"
#include "Src/Extensions/UIViewExtensions.h"
#include "Src/Shell/Outlet.h"

#include <cmath>
#include <cstdint>

UISTORYBOARD_SCENE("EditingSubviews", "ProgressShowViewController", ProgressShowViewController);

namespace {

std::shared_ptr<UIView> makePanel(const CGRect& frame) {
    auto panel = std::make_shared<UIView>(frame);
    panel->setBackgroundColor(UIColor::make(0.11, 0.11, 0.12, 0.96));
    return panel;
}

}  // namespace

// The storyboard scene: a dimmed full-screen container with the two panels in its middle.
void ProgressShowViewController::loadView() {
    const CGRect screen = UIScreen::main()->bounds();
    auto root = std::make_shared<UIView>(screen);
    root->setBackgroundColor(UIColor::clear());
    auto container = std::make_shared<UIView>(screen);
    container->setBackgroundColor(UIColor::white(0, 0.45));
    container->autoresizingMask =
        static_cast<UIViewAutoresizing>(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    root->addSubview(container);

    // Half the screen minus half the 120-point side: on a 390 by 844 screen the origin is (135,
    // 362).
    const CGRect panelFrame{{screen.size.width / 2 - 60, screen.size.height / 2 - 60}, {120, 120}};
    // With all four margins flexible and a fixed size, the panel stays in the middle when the
    // container is resized.
    const auto centred = static_cast<UIViewAutoresizing>(
        UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
        UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);

    auto withPercent = makePanel(panelFrame);
    withPercent->autoresizingMask = centred;
    auto spinner = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::whiteLarge);
    // Raised above the panel's centre to leave room for the counter, which takes y 72 to 100; the
    // lone spinner of the other panel sits at y 40, its exact middle.
    spinner->setFrame({{40, 22}, {40, 40}});
    spinner->startAnimating();
    auto counter = std::make_shared<UILabel>(CGRect{{0, 72}, {120, 28}});
    counter->setText("0%");
    counter->setTextAlignment(NSTextAlignment::center);
    counter->setTextColor(UIColor::white());
    counter->setFont(UIFont::boldSystemFont(20));
    withPercent->addSubview(spinner);
    withPercent->addSubview(counter);

    auto withoutPercent = makePanel(panelFrame);
    withoutPercent->autoresizingMask = centred;
    auto plainSpinner = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::whiteLarge);
    plainSpinner->setFrame({{40, 40}, {40, 40}});
    plainSpinner->startAnimating();
    withoutPercent->addSubview(plainSpinner);

    container->addSubview(withPercent);
    container->addSubview(withoutPercent);
    setView(root);

    // The outlets are weak, so they stay valid through the view tree that the screen now holds,
    // not through these members.
    progressContainerView = container;
    progressViewWithPercent = withPercent;
    progressCountLabel = counter;
    progressViewWithoutPercent = withoutPercent;
}

void ProgressShowViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    auto withPercent = requireOutlet(progressViewWithPercent, "ProgressShowViewController", "progressViewWithPercent");
    auto withoutPercent = requireOutlet(progressViewWithoutPercent, "ProgressShowViewController", "progressViewWithoutPercent");
    // Both panels occupy the same frame, so both are hidden before the chosen one is shown.
    withPercent->setAlpha(0);
    withoutPercent->setAlpha(0);
    progressView = showProgressWithPercent ? withPercent : withoutPercent;
    progressView->setAlpha(1);
    // Must follow the choice above: setupViews dereferences progressView.
    setupViews();
}

void ProgressShowViewController::setupViews() {
    roundCorners(*progressView, 20);
    // The container starts transparent so that viewDidAppear has something to fade in.
    requireOutlet(progressContainerView, "ProgressShowViewController", "progressContainerView")->setAlpha(0);
}

void ProgressShowViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    auto container = requireOutlet(progressContainerView, "ProgressShowViewController", "progressContainerView");
    UIView::animate(kFadeDuration, [container] { container->setAlpha(1); });
}

void ProgressShowViewController::updateProgress(float progress) {
    const float percent = progress * 100.0f;
    // The limit lies just under 2^63, about 9.22e18, so the cast below cannot overflow; NaN and
    // infinity stop here too.
    if (!std::isfinite(percent) || std::fabs(percent) >= 9.2e18f)
        fatalError("ProgressShowViewController: progress out of range");
    // Truncates toward zero: 0.996 shows 99% and keeps the screen open, 1.0 shows 100% and closes
    // it, while 1.5 would show 150% without closing.
    const auto whole = static_cast<std::int64_t>(percent);
    requireOutlet(progressCountLabel, "ProgressShowViewController", "progressCountLabel")->setText(std::to_string(whole) + "%");
    if (whole == 100) dismissWithFade();
}

void ProgressShowViewController::dismissWithFade() {
    auto container = requireOutlet(progressContainerView, "ProgressShowViewController", "progressContainerView");
    // Held weakly so that the pending fade does not keep the screen alive.
    std::weak_ptr<ProgressShowViewController> weak =
        std::static_pointer_cast<ProgressShowViewController>(shared_from_this());
    UIView::animate(
        kFadeDuration, [container] { container->setAlpha(0); },
        [weak](bool) {
            auto self = weak.lock();
            // A second fade finds the screen gone: it must not dismiss the presenting editor.
            if (!self || !self->presentingViewController() || self->isBeingDismissed()) return;
            // Taken out and cleared before dismissing, so a later pass cannot run the same
            // callback again.
            auto completion = std::move(self->dismissCompletion);
            self->dismissCompletion = nullptr;
            // Not animated, since the fade has already hidden the content.
            self->dismiss(false, std::move(completion));
        });
}
