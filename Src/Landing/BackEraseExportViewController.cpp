/*
 * Builds the export sheet in code and reports the chosen action to the editor. presentFrom creates
 * the sheet, hands it its two delegates and shows it; loadView lays out the buttons and
 * viewDidLoad rounds the panel. Each button leads to dismissWithCommand, which fades the dim view,
 * dismisses the sheet and calls the editor from the dismissal's completion. Cancelling takes the
 * same path but calls nothing on the editor.
 */
#include "Src/Landing/BackEraseExportViewController.h"

#include "Platform/Foundation/Log.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIStoryboard.h"
#include "Src/Extensions/UIViewExtensions.h"
#include "Src/Landing/ExportManager.h"
#include "Src/Shell/Outlet.h"

#include <functional>

// The storyboard and scene names must agree with those presentFrom uses to create the sheet.
UISTORYBOARD_SCENE("BackEraserExport", "BackEraseExportViewController", BackEraseExportViewController);

namespace {

constexpr CGFloat kButtonHeight = 52;
constexpr CGFloat kButtonGap = 10;
constexpr CGFloat kMargin = 20;

// Flexible width lets a button follow the panel when that is resized, for example on rotation.
std::shared_ptr<UIButton> makeButton(const std::string& title, const CGRect& frame, bool prominent) {
    auto button = std::make_shared<UIButton>(frame, UIButtonType::system);
    button->setTitle(title, UIControlStateNormal);
    button->setTitleColor(prominent ? UIColor::white() : UIColor::make(0.2, 0.2, 0.22, 1), UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::boldSystemFont(17));
    button->setBackgroundColor(prominent ? UIColor::make(0.16, 0.45, 0.98, 1) : UIColor::make(0.93, 0.93, 0.95, 1));
    roundCorners(*button, 14);
    button->autoresizingMask = UIViewAutoresizingFlexibleWidth;
    return button;
}

}  // namespace

// The storyboard scene: a clear full-screen container and, at its foot, the panel of buttons.
void BackEraseExportViewController::presentFrom(UIViewController& editor,
                                                const std::shared_ptr<DimBackgroundProtocol>& dim,
                                                const std::shared_ptr<BackEraseExportViewControllerDelegate>& choice) {
    auto sheet = UIStoryboard::make("BackEraserExport")
                     ->instantiateViewController<BackEraseExportViewController>("BackEraseExportViewController");
    // Both are set before presenting; without the dim delegate, closing the sheet ends in
    // fatalError.
    sheet->dimBackgrounddelegate = dim;
    sheet->exportDelegate = choice;
    // This style keeps the editor's view on screen underneath, so it shows through the clear root
    // and container.
    sheet->setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
    editor.present(sheet, true);
}

void BackEraseExportViewController::loadView() {
    const CGRect screen = UIScreen::main()->bounds();
    auto root = std::make_shared<UIView>(screen);
    root->setBackgroundColor(UIColor::clear());
    auto container = std::make_shared<UIView>(screen);
    container->setBackgroundColor(UIColor::clear());
    container->autoresizingMask =
        static_cast<UIViewAutoresizing>(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    root->addSubview(container);

    // One row per button from top to bottom. Adding a row also makes the panel taller, since its
    // height is computed from the count.
    const struct {
        const char* title;
        void (BackEraseExportViewController::*action)(UIControl&);
        bool prominent;
    } buttons[] = {
        {"Save as Copy", &BackEraseExportViewController::saveAsCopyButtonPressed, true},
        {"Modify Original", &BackEraseExportViewController::modifyOriginal, false},
        {"Share", &BackEraseExportViewController::shareButtonPressed, false},
        {"Cancel", &BackEraseExportViewController::cancelButtonPressed, false},
    };
    const CGFloat count = sizeof buttons / sizeof buttons[0];
    // Two margins, the buttons, the gaps between them and 20 extra points at the foot: 40 + 4 × 52
    // + 3 × 10 + 20 = 298 for four buttons.
    const CGFloat panelHeight = kMargin * 2 + count * kButtonHeight + (count - 1) * kButtonGap + 20;
    auto panel = std::make_shared<UIView>(CGRect{{0, screen.size.height - panelHeight}, {screen.size.width, panelHeight}});
    panel->setBackgroundColor(UIColor::white());
    // The flexible top margin keeps the panel at the bottom edge when the container's height
    // changes.
    panel->autoresizingMask = static_cast<UIViewAutoresizing>(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    // Four buttons start at 20, 82, 144 and 206. The last ends at 258, leaving 40 points below it.
    CGFloat y = kMargin;
    for (const auto& entry : buttons) {
        auto button = makeButton(entry.title, {{kMargin, y}, {screen.size.width - 2 * kMargin, kButtonHeight}}, entry.prominent);
        // Weak, because the sheet owns its views and they own the buttons; a strong capture would
        // close a cycle and keep the sheet alive for good.
        std::weak_ptr<BackEraseExportViewController> weak =
            std::static_pointer_cast<BackEraseExportViewController>(shared_from_this());
        // Copied out because entry refers to a local array that is gone by the time a button is
        // tapped.
        auto action = entry.action;
        button->addTarget(
            [weak, action](UIControl& sender) {
                // The handlers are virtual, so calling through the member pointer still reaches a
                // subclass's override.
                if (auto sheet = weak.lock()) ((*sheet).*action)(sender);
            },
            UIControlEventTouchUpInside);
        panel->addSubview(button);
        y += kButtonHeight + kButtonGap;
    }
    container->addSubview(panel);
    setView(root);

    // These outlets are weak and the view tree keeps the views alive. setupView relies on
    // exportView, so it has to be set here, before viewDidLoad runs.
    exportContainerView = container;
    exportView = panel;
}

void BackEraseExportViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    setupView();
}

void BackEraseExportViewController::setupView() {
    roundTopCorners(*requireOutlet(exportView, "BackEraseExportViewController", "exportView"), kPanelCornerRadius);
}

// The four handlers differ only in the command they pass, so the closing sequence is kept in one
// place.
void BackEraseExportViewController::cancelButtonPressed(UIControl&) {
    dismissWithCommand(ExportCommand::none);
}

void BackEraseExportViewController::saveAsCopyButtonPressed(UIControl&) {
    dismissWithCommand(ExportCommand::save);
}

void BackEraseExportViewController::shareButtonPressed(UIControl&) {
    dismissWithCommand(ExportCommand::share);
}

void BackEraseExportViewController::modifyOriginal(UIControl&) {
    dismissWithCommand(ExportCommand::modify);
}

void BackEraseExportViewController::dismissWithCommand(ExportCommand command) {
    // A local copy lets the animation block hold the dim delegate itself, independent of the
    // sheet's field.
    auto dim = dimBackgrounddelegate;
    if (!dim) fatalError("BackEraseExportViewController: dimBackgrounddelegate is not set");
    // Started just before the dismissal, so the fade and the slide run together.
    UIView::animate(kFadeDuration, [dim] { dim->hideDimBackground(); }, [](bool) {});
    // Captured by the completion below, which still reads exportDelegate from the sheet after it
    // has left the screen.
    auto sheet = std::static_pointer_cast<BackEraseExportViewController>(shared_from_this());
    // The editor hears of the choice once the sheet has gone; a quit meanwhile waits for the save.
    dismiss(true, [sheet, command, hold = ExportManager::holdUntilSaved(command)] {
        // The delegate is weak: if it no longer exists, the choice is dropped without a call.
        auto delegate = sheet->exportDelegate.lock();
        if (delegate) {
            switch (command) {
            case ExportCommand::save: delegate->didSelectSaveAsCopy(); break;
            case ExportCommand::modify: delegate->didSelectModifyOriginal(); break;
            case ExportCommand::share: delegate->didSelectShare(); break;
            case ExportCommand::none: break;
            }
        }
        // The hold is taken when dismiss is called, before the sheet has gone. This reference is
        // given up only after the delegate call has returned, and also when there was no delegate
        // or nothing to report.
        hold->reset();
    });
}
