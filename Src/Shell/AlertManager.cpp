/*
 * Builds the shared alerts from a title, a message and a list of buttons, and shows them on the
 * presenter that the caller passes in. The alert methods differ in wording and buttons but end in
 * the same helper, which wraps each button's action for the platform. The save confirmation takes
 * another path: it adds a card to a host view and chains two animations, with the host's touches
 * off until the second one ends or the first is cut short.
 */
#include "Src/Shell/AlertManager.h"

#include "Platform/Foundation/Log.h"
#include "Platform/UIKit/UIAlertController.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UIScreen.h"
#include "Src/Shell/Outlet.h"
#include "Src/Shell/SaveSuccessView.h"

#include <cstdio>
#include <utility>

namespace {

struct Button {
    std::string title;
    UIAlertActionStyle style;
    std::function<void()> action;
};

// Takes the buttons by value so that each action can be moved into its handler; title and style
// are still read after that move, which touches the action alone. A button without an action, such
// as Cancel beside Settings, runs nothing when tapped.
void present(UIViewController& presenter, const std::string& title, const std::string& message,
             std::vector<Button> buttons) {
    auto alert = UIAlertController::make(title, message, UIAlertControllerStyle::alert);
    for (auto& button : buttons) {
        auto action = std::move(button.action);
        alert->addAction(UIAlertAction::make(button.title, button.style, [action](const std::shared_ptr<UIAlertAction>&) {
            if (action) action();
        }));
    }
    presenter.present(alert, true);
}

void openSettings() {
    if (auto url = URL::string(UIApplicationOpenSettingsURLString)) UIApplication::shared()->open(*url);
}

std::vector<Button> settingsButtons() {
    return {{"Cancel", UIAlertActionStyle::cancel, nullptr}, {"Settings", UIAlertActionStyle::defaultStyle, openSettings}};
}

Button okButton(AlertManager::Callback callback) { return {"OK", UIAlertActionStyle::cancel, std::move(callback)}; }

}  // namespace

void AlertManager::showNoFaceDetectedAlert(UIViewController& presenter, Callback callback) {
    present(presenter, "No face detected !!", "Please choose an image with visible face", {okButton(std::move(callback))});
}

void AlertManager::showNotEnoughStorageAlert(UIViewController& presenter) {
    present(presenter, "Not enough storage", "You can manage your storage in settings.", settingsButtons());
}

void AlertManager::showAlert(UIViewController& presenter, const std::string& title, const std::string& message,
                             Callback callback) {
    present(presenter, title, message, {okButton(std::move(callback))});
}

void AlertManager::showInfoAlert(UIViewController& presenter, const std::string& title, const std::string& message,
                                 Callback callback) {
    showAlert(presenter, title, message, std::move(callback));
}

void AlertManager::showSettingsAlert(UIViewController& presenter, const std::string& title,
                                     const std::string& message) {
    present(presenter, title, message, settingsButtons());
}

void AlertManager::showPhotoPermissionDeniedAlert(UIViewController& presenter, Callback) {
    present(presenter, "Permission Denied!",
            "We don't have permission to modify your photos. Go to settings and turn on access to your photos",
            settingsButtons());
}

// Both answers reach the same callback, false for Cancel and true for Discard, so the caller must
// test the value before dropping edits. Each handler holds its own copy, and an empty callback is
// tolerated.
void AlertManager::showDiscardEditsAlert(UIViewController& presenter, std::function<void(bool)> callback) {
    present(presenter, "Discard edits?", "If you go back now, your image edits will be discarded.",
            {{"Cancel", UIAlertActionStyle::defaultStyle, [callback] { if (callback) callback(false); }},
             {"Discard", UIAlertActionStyle::defaultStyle, [callback] { if (callback) callback(true); }}});
}

std::vector<UIImageRef> AlertManager::doneAnimationImages() {
    std::vector<UIImageRef> images;
    // Both ends count, so 45 frames load in index order; %02d pads 7 to DoneAnimation__07. A name
    // takes 18 bytes with its terminator, which fits the buffer.
    for (int i = 0; i <= 44; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "DoneAnimation__%02d", i);
        Log::print(std::string("CheckImage:: ") + name);
        auto image = UIImage::named(name);
        if (!image) fatalError(std::string("Missing bundle picture ") + name);
        images.push_back(image);
    }
    return images;
}

void AlertManager::showSaveSuccess(const std::shared_ptr<UIView>& host, Callback completion, bool isModify) {
    auto card = SaveSuccessView::make(CGRect{{0, 0}, {146, 96}});
    const CGRect screen = UIScreen::main()->bounds();
    card->setCenter({screen.size.width / 2, screen.size.height / 2});
    host->addSubview(card);

    auto done = requireOutlet(card->doneImageView, "SaveSuccessView", "doneImageView");
    done->animationImages = doneAnimationImages();
    if (isModify) {
        requireOutlet(card->modifyLabel, "SaveSuccessView", "modifyLabel")->setText("Modify Successful");
    }
    card->setAlpha(0);
    host->setUserInteractionEnabled(false);

    UIView::animate(
        0.3,
        [card, done] {
            card->setAlpha(1);
            done->startAnimating();
        },
        [card, host, completion](bool finished) {
            // An interrupted fade-in gives the touches back at once, while the fade-out below
            // still runs and removes the card.
            if (!finished) host->setUserInteractionEnabled(true);
            // One second at full opacity, then a half-second fade: with the 0.3 s fade-in that
            // makes 1.8 s. The completion runs after the card is gone and the host takes touches
            // again.
            UIView::animate(
                0.5, 1.0, UIViewAnimationOptionNone, [card] { card->setAlpha(0); },
                [card, host, completion](bool) {
                    card->removeFromSuperview();
                    host->setUserInteractionEnabled(true);
                    if (completion) completion();
                });
        });
}
