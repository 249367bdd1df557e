/*
 * Brings an edited picture to the photo library or to the share file. A copy is one request
 * answered in saveCompleted. An edit of the original is a chain: modifyOriginal asks for the
 * editing input, prepareEdit writes the JPEG and its adjustment data, submitEdit performs the
 * library change, and editWasAccepted shows the success card. Along that chain a background-task
 * hold is passed from closure to closure, so it ends by itself wherever the chain stops. The chain
 * refers to the manager weakly and gives up if the manager goes away, while a copy keeps it alive
 * until the answer.
 */
#include "Src/Landing/ExportManager.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Photos/PHAsset.h"
#include "Platform/Photos/PHAssetChangeRequest.h"
#include "Platform/Photos/PHContentEditingInput.h"
#include "Platform/Photos/PHContentEditingOutput.h"
#include "Platform/Photos/PHPhotoLibrary.h"
#include "Platform/Photos/UIImageWriteToSavedPhotosAlbum.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIViewController.h"
#include "Src/Extensions/UIImageExtensions.h"
#include "Src/Shell/AlertManager.h"
#include "Src/Shell/CommonUtils.h"
#include "Src/Shell/UIApplicationVisibleScreen.h"

namespace {

std::shared_ptr<UIViewController> visibleController() {
    return topVisibleViewController(*UIApplication::shared());
}

// While an editor is open the key window always holds the navigation controller.
std::shared_ptr<UIViewController> requireVisibleController() {
    // Used where a result has to be shown; the failure reports use visibleController instead and
    // stay silent when there is no screen.
    auto controller = visibleController();
    if (!controller) fatalError("No visible view controller");
    return controller;
}

void showNotEnoughStorage() {
    if (auto controller = visibleController()) AlertManager::showNotEnoughStorageAlert(*controller);
}

bool isAccessRefusal(const NSError& error) {
    // Error codes are unique only within their domain, so the domain is compared as well as the
    // code.
    return error.domain == PHPhotosErrorDomain &&
           (error.code == PHPhotosErrorAccessUserDenied || error.code == PHPhotosErrorAccessRestricted);
}

// The edit could not be prepared, so nothing was submitted: say so rather than stay silent.
void reportUnwrittenEdit() {
    if (auto controller = visibleController()) {
        AlertManager::showAlert(*controller, "Modify Failed", "Your edit could not be written to the original picture.");
    }
}

}  // namespace

// The save's steps carry the hold along; the last one to let it go ends the task.
std::shared_ptr<void> ExportManager::holdUntilSaved() {
    auto application = UIApplication::shared();
    const auto task = application->beginBackgroundTask();
    // A shared_ptr built with a deleter runs it even for a null pointer, which is what ends the
    // task here. The hold itself therefore tests as false, so it must not be checked with a plain
    // if.
    return std::shared_ptr<void>(static_cast<void*>(nullptr),
                                 [application, task](void*) { application->endBackgroundTask(task); });
}

std::shared_ptr<std::shared_ptr<void>> ExportManager::holdUntilSaved(ExportCommand command) {
    const bool saves = command == ExportCommand::save || command == ExportCommand::modify;
    // The outer pointer is the cell and the inner one is the hold. Closures may be copied, but
    // every copy shares this cell, so one reset through it ends the hold for them all.
    return std::make_shared<std::shared_ptr<void>>(saves ? holdUntilSaved() : nullptr);
}

bool ExportManager::hasEnoughFreeSpace() const {
    return CommonUtils::shared().hasEnoughFreeSpace();
}

void ExportManager::saveAsCopy(const UIImageRef& image) {
    if (!hasEnoughFreeSpace()) {
        showNotEnoughStorage();
        return;
    }
    // Taken only after the space check, so a refused save starts no background task.
    auto hold = holdUntilSaved();
    editedImage = image;
    UIImageRef toSave = image;
    // The picture goes through PNG and back, and the library receives the decoded result. If
    // encoding or decoding fails, the picture is saved as it was given.
    if (auto png = image ? image->pngData() : std::nullopt) {
        if (auto decoded = UIImage::fromData(*png)) toSave = decoded;
    }
    auto self = shared_from_this();
    // The closure owns both the manager and the hold, so neither goes away before the library has
    // answered.
    UIImageWriteToSavedPhotosAlbum(
        toSave,
        [self, hold](const UIImageRef& saved, const std::optional<NSError>& error, void* contextInfo) {
            self->saveCompleted(saved, error, contextInfo);
        },
        nullptr);
}

void ExportManager::saveCompleted(const UIImageRef&, const std::optional<NSError>& error, void*) {
    auto controller = requireVisibleController();
    if (error) {
        // A refusal gets the permission alert, since trying again would not help until access
        // changes; other errors get the general message.
        if (isAccessRefusal(*error)) {
            AlertManager::showPhotoPermissionDeniedAlert(*controller);
        } else {
            AlertManager::showAlert(*controller, "Save Failed", "Your picture could not be saved to your photos.");
        }
        return;
    }
    auto self = shared_from_this();
    AlertManager::showSaveSuccess(controller->view(), [self] {
        // The delegate is looked up when the success card runs this closure. If the editor has
        // gone by then, its notice is skipped but the review request and the session flag still
        // follow.
        if (auto delegate = self->exportManagerDelegate.lock()) delegate->didSaveImage();
        CommonUtils::shared().requestReviewIfNeeded();
        CommonUtils::shared().setFlag(kReviewSessionKey);
    });
}

void ExportManager::modifyOriginal(const std::shared_ptr<PHAsset>& asset, const UIImageRef& image) {
    // Both fields are set before the asset is tested, so a call without an asset still replaces
    // what an earlier call left in them.
    originalPhAsset = asset;
    editedImage = image;
    if (!asset) return;
    std::weak_ptr<ExportManager> weak = shared_from_this();
    // The library answers on the main queue.
    asset->requestContentEditingInput(std::nullopt, [weak, hold = holdUntilSaved()](
                                                        std::shared_ptr<PHContentEditingInput> input,
                                                        const std::optional<std::string>& error) {
        auto self = weak.lock();
        if (!self) return;
        if (!input) {
            Log::print("Error: cannot get editing input" + (error ? ": " + *error : std::string()));
            reportUnwrittenEdit();
            return;
        }
        self->prepareEdit(input, hold);
    });
}

void ExportManager::prepareEdit(const std::shared_ptr<PHContentEditingInput>& input, const std::shared_ptr<void>& hold) {
    auto identifier = Bundle::main().bundleIdentifier();
    if (!identifier) fatalError("Error: unable to get bundle identifier");
    // The bundle identifier serves twice: as the format identifier that marks the edit as this
    // application's, and as the adjustment's data. Photos expects adjustment data along with the
    // rendered picture.
    auto adjustment = std::make_shared<PHAdjustmentData>(*identifier, kAdjustmentFormatVersion, Data::fromString(*identifier));
    editedOutput = std::make_shared<PHContentEditingOutput>(*input);
    editedOutput->setAdjustmentData(adjustment);
    // A picture that cannot be written is never submitted: the library would only refuse it.
    auto jpeg = editedImage ? editedImage->jpegData(1.0) : std::nullopt;
    // If the JPEG is missing, the write is skipped by the short circuit and this text is what gets
    // logged.
    std::string error = "the picture cannot be encoded as JPEG";
    if (!jpeg || !jpeg->write(editedOutput->renderedContentURL(), &error, false)) {
        Log::print(error);
        reportUnwrittenEdit();
        return;
    }
    std::weak_ptr<ExportManager> weak = shared_from_this();
    // Asset and output are captured now, so a later modify that replaces the fields cannot change
    // what this step submits.
    DispatchQueue::main()->async([weak, asset = originalPhAsset, output = editedOutput, hold] {
        if (auto self = weak.lock()) self->submitEdit(asset, output, hold);
    });
}

void ExportManager::submitEdit(const std::shared_ptr<PHAsset>& asset, const std::shared_ptr<PHContentEditingOutput>& output,
                               const std::shared_ptr<void>& hold) {
    if (!asset) return;
    std::weak_ptr<ExportManager> weak = shared_from_this();
    PHPhotoLibrary::shared()->performChanges(
        [weak, asset, output] {
            if (!weak.lock()) return;
            // A change request may only be made inside a performChanges block, which is why the
            // output is attached here.
            PHAssetChangeRequest::changeRequestForAsset(*asset)->setContentEditingOutput(output);
        },
        [weak, output, hold](bool success, const std::optional<NSError>& error) {
            if (!weak.lock()) return;
            if (!success) {
                Log::print("Error: cannot edit asset: " + (error ? error->localizedDescription : std::string("nil")));
                return;
            }
            // Photos runs the completion on a queue of its own choosing, while the card and the
            // fields belong to the main thread. The hold goes along so that it outlasts the hop.
            DispatchQueue::main()->async([weak, output, hold] {
                if (auto self = weak.lock()) self->editWasAccepted(output);
            });
        });
}

void ExportManager::editWasAccepted(const std::shared_ptr<PHContentEditingOutput>& output) {
    // No closure is passed to the card, so unlike a copy, an accepted edit does not reach
    // didSaveImage.
    AlertManager::showSaveSuccess(requireVisibleController()->view(), nullptr, true);
    // A later modify may have replaced the output meanwhile; that one stays.
    if (editedOutput == output) editedOutput = nullptr;
}

std::optional<URL> ExportManager::makeShareFile(const UIImageRef& image) {
    if (!hasEnoughFreeSpace()) showNotEnoughStorage();
    auto& files = FileManager::defaultManager();
    URL fileURL = files.temporaryDirectory().appendingPathComponent(kShareFilePath);
    if (files.fileExists(fileURL.path())) {
        Log::print("File Found!");
        std::string error;
        // A failed removal is only logged, and the write below is still attempted.
        if (!files.removeItem(fileURL.path(), &error)) Log::print("error: " + error);
    }
    // Tested after the removal, so a call without a picture still clears the previous share file.
    if (!image) return std::nullopt;
    return saveAsJPEG(*image, fileURL, true, 1.0);
}
