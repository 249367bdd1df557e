/*
 * Presents two dark alerts on a given screen: one confirms leaving with unsaved edits, the other
 * reports a failed picture.
 */
#include "Src/BackgroundErase/BackgroundEraseModel.h"

#include "Platform/UIKit/UIAlertController.h"
#include "Platform/UIKit/UINavigationController.h"

void presentDiscardEditsAlert(UIViewController& controller) {
    auto alert = UIAlertController::make("Discard edits", "If you go back now, your image edits will be discarded.",
                                         UIAlertControllerStyle::alert);
    alert->setOverrideUserInterfaceStyle(UIUserInterfaceStyle::dark);
    alert->addAction(UIAlertAction::make("Cancel", UIAlertActionStyle::defaultStyle));
    // The action holds the screen weakly, so the alert does not keep it alive, and Discard does
    // nothing once it is gone. The controller must be owned by a shared_ptr for this.
    std::weak_ptr<UIViewController> weak = std::static_pointer_cast<UIViewController>(controller.shared_from_this());
    alert->addAction(UIAlertAction::make("Discard", UIAlertActionStyle::defaultStyle, [weak](const auto&) {
        auto self = weak.lock();
        if (!self) return;
        if (auto navigation = self->navigationController()) navigation->popViewController(true);
    }));
    controller.present(alert, true);
}

void presentFaceErrorAlert(UIViewController& controller, const std::optional<std::string>& errorDescription) {
    // The fallback title covers only an absent description; an empty one is shown as it is.
    auto alert = UIAlertController::make(errorDescription.value_or("Something went wrong"),
                                         "Please select an image with Face", UIAlertControllerStyle::alert);
    alert->setOverrideUserInterfaceStyle(UIUserInterfaceStyle::dark);
    alert->addAction(UIAlertAction::make("Ok", UIAlertActionStyle::defaultStyle));
    controller.present(alert, true);
}
