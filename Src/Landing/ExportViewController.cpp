/*
 * Builds the export sheet in code and turns a tap on one of its four buttons into a single
 * delegate call. The sheet starts transparent, fades in once it has appeared, and each button goes
 * through closeSheet, which fades it out, dismisses it and only then reports the choice. For the
 * two choices that save, a background-task hold spans that whole stretch.
 */
#include "Src/Landing/ExportViewController.h"

#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIScreen.h"
#include "Src/Extensions/UIViewExtensions.h"
#include "Src/Landing/ExportManager.h"
#include "Src/Shell/Outlet.h"

namespace {
constexpr double kFadeDuration = 0.3;
constexpr CGFloat kPanelRadius = 27;
constexpr CGFloat kPanelHeight = 300;
}  // namespace

std::optional<ExportCommand> exportCommandFromRawValue(int rawValue) {
    // The range has to be tested before the cast, which checks nothing itself. So 3 gives none, a
    // real command, while 4 and -1 give an empty optional.
    if (rawValue < 0 || rawValue > 3) return std::nullopt;
    return static_cast<ExportCommand>(rawValue);
}

void ExportViewController::loadView() {
    const CGRect bounds = UIScreen::main()->bounds();
    auto root = std::make_shared<UIView>(bounds);
    auto container = std::make_shared<UIView>(bounds);
    container->setBackgroundColor(UIColor::white(0, 0.5));
    root->addSubview(container);
    auto panel = std::make_shared<UIView>(
        CGRect{{0, bounds.size.height - kPanelHeight}, {bounds.size.width, kPanelHeight}});
    panel->setBackgroundColor(UIColor::darkGray());
    // The panel sits inside the container, so changing the container's alpha alone fades the
    // dimming, the panel and the buttons together.
    container->addSubview(panel);

    // The controller owns its view and so the buttons in it; a strong pointer in their actions
    // would close a cycle and keep the sheet alive for good.
    std::weak_ptr<ExportViewController> weak = std::static_pointer_cast<ExportViewController>(shared_from_this());
    using Action = void (ExportViewController::*)(UIControl*);
    const std::pair<const char*, Action> buttons[] = {
        {"Save as copy", &ExportViewController::saveAsCopyButtonPressed},
        {"Modify original", &ExportViewController::modifyOriginalButtonPressed},
        {"Share", &ExportViewController::shareButtonPressed},
        {"Cancel", &ExportViewController::cancelButtonPressed},
    };
    // The tops are 24, 88, 152 and 216, so the last button ends at 268 and leaves 32 points of the
    // 300-point panel. A fifth button would need a taller panel.
    CGFloat top = 24;
    for (const auto& [title, action] : buttons) {
        auto button = std::make_shared<UIButton>(CGRect{{24, top}, {bounds.size.width - 48, 52}});
        button->setTitle(std::string(title), UIControlStateNormal);
        button->setTitleColor(UIColor::white(), UIControlStateNormal);
        // The init-capture copies the member pointer, because a structured binding cannot be
        // captured by name in C++17.
        button->addTarget([weak, action = action](UIControl& sender) {
            if (auto self = weak.lock()) ((*self).*action)(&sender);
        }, UIControlEventTouchUpInside);
        panel->addSubview(button);
        top += 64;
    }
    exportContainerView = container;
    exportView = panel;
    // The two outlets are weak; from here on the root view is what keeps container and panel
    // alive.
    setView(root);
}

void ExportViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    setupUI();
}

void ExportViewController::setupUI() {
    roundTopCorners(*requireOutlet(exportView, "ExportViewController", "exportView"), kPanelRadius);
    // Hidden before the sheet is on screen, so that the fade in viewDidAppear starts from nothing.
    requireOutlet(exportContainerView, "ExportViewController", "exportContainerView")->setAlpha(0);
}

void ExportViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    auto container = requireOutlet(exportContainerView, "ExportViewController", "exportContainerView");
    UIView::animate(kFadeDuration, [container] { container->setAlpha(1); });
}

void ExportViewController::cancelButtonPressed(UIControl*) { closeSheet(ExportCommand::none); }
void ExportViewController::saveAsCopyButtonPressed(UIControl*) { closeSheet(ExportCommand::save); }
void ExportViewController::modifyOriginalButtonPressed(UIControl*) { closeSheet(ExportCommand::modify); }
void ExportViewController::shareButtonPressed(UIControl*) { closeSheet(ExportCommand::share); }

void ExportViewController::closeSheet(ExportCommand command) {
    auto container = requireOutlet(exportContainerView, "ExportViewController", "exportContainerView");
    auto self = std::static_pointer_cast<ExportViewController>(shared_from_this());
    // The editor hears of the choice once the sheet has gone; a quit meanwhile waits for the save.
    auto hold = ExportManager::holdUntilSaved(command);
    UIView::animate(kFadeDuration, [container] { container->setAlpha(0); }, [self, command, hold](bool) {
        // The container is already transparent, so the dismissal needs no animation of its own.
        self->dismiss(false, [self, command, hold] {
            self->reportCommand(command);
            // Reset only after the report: a save the delegate starts at once through
            // ExportManager takes its own hold first, so the two overlap without a gap.
            hold->reset();
        });
    });
}

void ExportViewController::reportCommand(ExportCommand command) {
    // The delegate is weak and may have gone during the fade; the choice is then dropped.
    auto target = exportDelegate.lock();
    if (!target) return;
    switch (command) {
        case ExportCommand::save: target->didSelectSaveAsCopy(); break;
        case ExportCommand::modify: target->didSelectModifyOriginal(); break;
        case ExportCommand::share: target->didSelectShare(); break;
        // Cancel closes the sheet without telling the delegate anything.
        case ExportCommand::none: break;
    }
}
