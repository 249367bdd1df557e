/*
 * Builds a one-button alert and returns it without presenting it, so the caller chooses when and
 * over which screen it appears.
 */
#include "Src/Landing/UnreadablePictureAlert.h"

#include "Platform/UIKit/UIAlertController.h"

std::shared_ptr<UIAlertController> makeUnreadablePictureAlert() {
    auto alert = UIAlertController::make("The selected image could not be opened.",
                                         "It may be damaged or use a file format that Brellum doesn\u2019t recognise.",
                                         UIAlertControllerStyle::alert);
    // Keeps the alert dark even when the device uses the light appearance.
    alert->setOverrideUserInterfaceStyle(UIUserInterfaceStyle::dark);
    alert->addAction(UIAlertAction::make("Ok", UIAlertActionStyle::defaultStyle));
    return alert;
}
