#pragma once
// Where every editor's result ends: saved into the photo library as a new picture, written
// into the original asset as an edit with the application's adjustment data, or written to
// the one share file. Success shows the save-success card; failures are alerts or log lines.
// All three operations are called on the main thread, and the fields are only touched there.
// A copy or an edit the user asked for holds a background task until it is in the library, so
// that a quit meanwhile waits for it.

#include "Platform/Foundation/URL.h"
#include "Platform/Network/NSError.h"
#include "Platform/UIKit/UIImage.h"
#include "Src/Landing/ExportCommand.h"

#include <memory>
#include <optional>
#include <string>

class PHAsset;
class PHContentEditingInput;
class PHContentEditingOutput;
class UIViewController;

class ExportManagerDelegate {
public:
    virtual ~ExportManagerDelegate() = default;
    virtual void didSaveImage() = 0;
};

class ExportManager : public std::enable_shared_from_this<ExportManager> {
public:
    virtual ~ExportManager() = default;

    std::shared_ptr<PHContentEditingOutput> editedOutput;
    std::shared_ptr<PHAsset> originalPhAsset;
    UIImageRef editedImage;
    std::weak_ptr<ExportManagerDelegate> exportManagerDelegate;

    virtual void saveAsCopy(const UIImageRef& image);
    // The album save's answer, on the main thread.
    virtual void saveCompleted(const UIImageRef& image, const std::optional<NSError>& error, void* contextInfo);
    // The share file's URL; none when it could not be written.
    virtual std::optional<URL> makeShareFile(const UIImageRef& image);
    void modifyOriginal(const std::shared_ptr<PHAsset>& asset, const UIImageRef& image);

    // While the returned hold lives a quit waits: from the user's tap on a save until the
    // picture is in the library or the save has failed. Let go on any thread.
    static std::shared_ptr<void> holdUntilSaved();
    // A save sheet's hold from the tap on a choice that saves (empty for the others) until the
    // editor has been told: let go through the cell, whichever copy of it runs.
    static std::shared_ptr<std::shared_ptr<void>> holdUntilSaved(ExportCommand command);

    // Under the private temporary folder; each share replaces the file.
    static constexpr const char* kShareFilePath = "photo/temp/album1/img.jpg";
    static constexpr const char* kReviewSessionKey = "review_session";
    static constexpr const char* kAdjustmentFormatVersion = "1.0";

protected:
    // More than 200 MiB free on the documents volume.
    virtual bool hasEnoughFreeSpace() const;

private:
    // `hold` keeps a quit waiting until the edit is in the library or has failed.
    void prepareEdit(const std::shared_ptr<PHContentEditingInput>& input, const std::shared_ptr<void>& hold);
    void submitEdit(const std::shared_ptr<PHAsset>& asset, const std::shared_ptr<PHContentEditingOutput>& output,
                    const std::shared_ptr<void>& hold);
    void editWasAccepted(const std::shared_ptr<PHContentEditingOutput>& output);
};
