// The object-removal screen's engine switch and the model download it offers.

#include "Src/ObjectRemoval/EditingViewController.h"

#include "Platform/UIKit/UIAlertController.h"
#include "Src/Services/InternetChecker.h"
#include "Src/Shell/AlertManager.h"
#include "Src/Shell/CustomAlertManager.h"

namespace {
// A load that fails but leaves its archive behind would otherwise repeat without end.
constexpr int kLoadAttempts = 2;
}

void EditingViewController::modeSelected(bool advanced, std::function<void(bool)> completion) {
    switchInpaintMode(advanced ? InpaintModeType::advanced : InpaintModeType::basic, std::move(completion));
}

// Basic needs no model, so it is set and confirmed at once. The advanced path changes
// inpaintModeType only after a load succeeds; until then the engine chosen before stays in use.
void EditingViewController::switchInpaintMode(InpaintModeType mode, std::function<void(bool)> completion) {
    if (mode == InpaintModeType::basic) {
        inpaintModeType = InpaintModeType::basic;
        completion(true);
        return;
    }
    requestAdvancedMode(std::move(completion), kLoadAttempts);
}

// Tries a model file already on disk first and offers a download when there is none or the
// attempts are used up. Starting with 2, a failed load calls this again with 1 and a second
// failure with 0; at 0 the load is skipped, which leads on to the connection test and the download
// prompt. completion receives true only after a successful load.
void EditingViewController::requestAdvancedMode(std::function<void(bool)> completion, int attemptsLeft) {
    if (!inpaintingModelManager) {
        completion(false);
        return;
    }
    if (inpaintingModelManager->isModelFileAvailable() && attemptsLeft > 0) {
        std::weak_ptr<EditingViewController> weak = self();
        inpaintingModelManager->loadModel([weak, completion, attemptsLeft](bool loaded) {
            // If the screen has gone, the answer is dropped and completion is not called.
            auto screen = weak.lock();
            if (!screen) return;
            if (loaded) {
                screen->inpaintModeType = InpaintModeType::advanced;
                completion(true);
            } else {
                // Goes through the whole method again so that the file test is repeated: if the
                // failed load removed the archive, the next pass offers the download without
                // another load.
                screen->requestAdvancedMode(completion, attemptsLeft - 1);
            }
        });
        return;
    }
    if (!InternetChecker::shared().isConnected()) {
        noInternetConnection();
        completion(false);
        return;
    }
    // While a download is running no second prompt appears, and the caller simply gets false.
    if (!inpaintingModelManager->isModelDownloading()) {
        auto prompt = UIAlertController::make(std::string("Download"),
                                              std::string("Do you want to download dependencies for advanced mode?"),
                                              UIAlertControllerStyle::alert);
        std::weak_ptr<EditingViewController> weak = self();
        prompt->addAction(UIAlertAction::make(std::string("Ok"), UIAlertActionStyle::defaultStyle,
                                              [weak](const std::shared_ptr<UIAlertAction>&) {
                                                  if (auto s = weak.lock()) s->startModelDownload();
                                              }));
        // The alert dismisses itself, animated, when any of its actions is tapped.
        prompt->addAction(UIAlertAction::make(std::string("Cancel"), UIAlertActionStyle::defaultStyle));
        present(prompt, true);
    }
    // False even while the prompt is open, because the model is not there yet. Accepting starts
    // the download but does not switch the engine.
    completion(false);
}

// The progress display starts first, so a report that arrives during downloadModel finds it
// already running.
void EditingViewController::startModelDownload() {
    if (modeSelectionPanel) modeSelectionPanel->startDownloadProgress();
    if (inpaintingModelManager) inpaintingModelManager->downloadModel();
}

void EditingViewController::presentSimpleAlert(const std::string& title, const std::string& message) {
    auto alert = UIAlertController::make(title, message, UIAlertControllerStyle::alert);
    alert->addAction(UIAlertAction::make(std::string("OK"), UIAlertActionStyle::defaultStyle));
    present(alert, true);
}

void EditingViewController::downloadProgressDidChange(int percent) {
    // Turns a percentage into a fraction, 45 into 0.45. The divisor has to be 100.0, since
    // whole-number division would give 0 for anything below 100.
    if (modeSelectionPanel) modeSelectionPanel->updateDownloadProgress(percent / 100.0);
}

void EditingViewController::modelDownloadDidFail() {
    presentSimpleAlert("Model download failed", "Model download failed. Try again!");
    if (modeSelectionPanel) modeSelectionPanel->clearDownloadProgress();
}

// The engine is not switched here. The user selects advanced again, and requestAdvancedMode then
// finds the file and loads it.
void EditingViewController::modelDownloadDidSucceed() {
    if (modeSelectionPanel) modeSelectionPanel->finishDownloadProgress();
    presentSimpleAlert("Model download Success", "Model download Successful. Select to use it!");
}

// requestAdvancedMode calls this before a download has begun, so there may be no progress to
// clear.
void EditingViewController::noInternetConnection() {
    CustomAlertManager::showNoInternetAlert();
    if (modeSelectionPanel) modeSelectionPanel->clearDownloadProgress();
}

// The alert is presented over this screen, and the progress is cleared as after a failed download,
// so the panel does not stay at a part-way value.
void EditingViewController::notEnoughStorage() {
    AlertManager::showNotEnoughStorageAlert(*this);
    if (modeSelectionPanel) modeSelectionPanel->clearDownloadProgress();
}
