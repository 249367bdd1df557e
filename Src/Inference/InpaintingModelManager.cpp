/*
 * Looks after the inpainting model from download to use. downloadModel asks the database for the
 * archive's address, fetches it into a quarantine folder and, once its digest has matched, moves
 * it into the documents folder. loadModel checks the digest again, unpacks the archive and builds
 * the communicator, which inpaint needs before it can fill anything. The downloading flag and the
 * disabled idle timer span a whole attempt, so every path that ends one has to restore them.
 * Callbacks of the database and the downloader hold the manager weakly.
 */
#include "Src/Inference/InpaintingModelManager.h"

#include "Platform/Cloud/Database.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Log.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/Foundation/SHA256.h"
#include "Src/Inference/ImageResize.h"
#include "Src/Shell/CommonUtils.h"
#include "Src/Inference/PytorchModelCommunicator.h"
#include "Src/Rendering/InpaintingBlendDrawer.h"
#include "Src/Services/ArchiveLimits.h"
#include "Src/Services/Downloader.h"
#include "Src/Services/InternetChecker.h"
#include "Src/Services/Unzipper.h"

#include <cstdlib>

namespace {

const char* const kModelFileName = "inpaintingModel_v6_moptimized.pth";

// The environment variable wins when it is set and not empty, then the bundled settings. With
// neither, the digest stays empty and archiveMatchesDigest rejects every archive.
std::string defaultArchiveDigest() {
    if (const char* value = std::getenv("BRELLUM_INPAINTING_MODEL_SHA256"); value && *value) return value;
    if (auto path = Bundle::main().pathForResource("InpaintingModelSettings", "plist"))
        if (auto settings = PropertyList::readFile(*path))
            if (const auto* digest = settings->find("InpaintingModelSHA256"); digest && digest->string())
                return *digest->string();
    return {};
}

void setIdleTimerDisabled(bool disabled) {
    if (auto application = UIApplication::shared()) application->setIdleTimerDisabled(disabled);
}

}  // namespace

const std::shared_ptr<InpaintingModelManager>& InpaintingModelManager::shared() {
    static const std::shared_ptr<InpaintingModelManager> instance = make();
    return instance;
}

std::shared_ptr<InpaintingModelManager> InpaintingModelManager::make() {
    return std::shared_ptr<InpaintingModelManager>(new InpaintingModelManager());
}

InpaintingModelManager::InpaintingModelManager()
    : expectedArchiveDigest(defaultArchiveDigest()),
      maximumArchiveBytes(ArchiveLimits::shared().modelDownloadBytes),
      freeDiskSpaceInMB([] { return CommonUtils::shared().freeDiskSpaceInMB(); }),
      inpaintBlendDrawer_(std::make_shared<InpaintingBlendDrawer>()),
      downloader_(Downloader::make()) {
    Log::print("InpaintingModelManager: init");
}

InpaintingModelManager::~InpaintingModelManager() { Log::print("InpaintingModelManager: deinit"); }

URL InpaintingModelManager::archiveURL() const {
    return FileManager::defaultManager().documentsDirectory().appendingPathComponent(modelName);
}

// The model file sits in a folder named like the archive without its extension, next to the
// archive itself.
std::string InpaintingModelManager::modelFilePath() const {
    return archiveURL().deletingPathExtension().appendingPathComponent(kModelFileName).path();
}

URL InpaintingModelManager::quarantineArchiveURL() const {
    // Downloads land here and are unpacked here by the downloader; nothing here is loaded
    // until the archive's digest has been checked and it has moved beside the documents.
    return FileManager::defaultManager()
        .documentsDirectory()
        .appendingPathComponent("ModelDownload", true)
        .appendingPathComponent(modelName);
}

bool InpaintingModelManager::isModelFileAvailable() const {
    return FileManager::defaultManager().fileExists(archiveURL().path());
}

// An unreadable file or an unset expected digest counts as a mismatch. The texts are compared
// exactly, so letter case matters.
bool InpaintingModelManager::archiveMatchesDigest(const std::string& path) const {
    const auto digest = sha256HexOfFile(path);
    return digest && !expectedArchiveDigest.empty() && *digest == expectedArchiveDigest;
}

void InpaintingModelManager::discardModelFiles() const {
    FileManager& files = FileManager::defaultManager();
    if (!files.removeItem(archiveURL().path())) Log::print("InpaintingModelManager:: model is not deleted");
    files.removeItem(modelFilePath());
}

void InpaintingModelManager::loadModel(const std::function<void(bool)>& completion) {
    auto answer = [&](bool loaded) {
        if (completion) completion(loaded);
    };
    // A loaded communicator is kept, so later calls answer at once without touching the disk.
    if (pytorchModelComm_) return answer(true);
    if (!isModelFileAvailable()) return;
    // Code from outside runs only when it is the archive we ship.
    if (!archiveMatchesDigest(archiveURL().path())) {
        Log::print("InpaintingModelManager:: model archive digest mismatch");
        discardModelFiles();
        return answer(false);
    }
    bool unpacked = false;
    // The result goes into a local captured by reference and is read on the next line, so this
    // relies on unzip calling back before it returns. The communicator's callback below is used
    // the same way.
    Unzipper::unzip(archiveURL(), [&](bool succeeded) { unpacked = succeeded; });
    if (!unpacked) {
        if (!FileManager::defaultManager().removeItem(archiveURL().path()))
            Log::print("InpaintingModelManager:: model is not loaded");
        return answer(false);
    }
    bool loaded = false;
    auto communicator = std::make_shared<PytorchModelCommunicator>(modelFilePath(), [&](bool result) { loaded = result; });
    // A model that fails to load leaves nothing behind, so that the next attempt starts clean.
    if (!loaded) discardModelFiles();
    else pytorchModelComm_ = communicator;
    answer(loaded);
}

void InpaintingModelManager::notify(const std::function<void(InpaintingModelManagerDelegate&)>& event) const {
    if (auto receiver = delegate.lock()) event(*receiver);
}

// Checks storage and then the connection before anything is fetched. The flag turns away a second
// call during an attempt; on these early exits it is cleared only after the delegate has been
// told, so a retry from inside that callback does nothing.
void InpaintingModelManager::downloadModel() {
    if (isDownloading_) return;
    isDownloading_ = true;
    if (freeDiskSpaceInMB() < kRequiredFreeMB) {
        notify([](auto& d) { d.notEnoughStorage(); });
        isDownloading_ = false;
        return;
    }
    if (!InternetChecker::shared().isConnected()) {
        notify([](auto& d) { d.noInternetConnection(); });
        isDownloading_ = false;
        return;
    }
    setIdleTimerDisabled(true);
    // shared_from_this needs a manager owned by a shared_ptr, which make guarantees.
    std::weak_ptr<InpaintingModelManager> weak = shared_from_this();
    Database::database().reference()->child("InpaintingModelLocation")->observeSingleEvent(
        DataEventType::value,
        [weak](const DataSnapshot& snapshot) {
            auto self = weak.lock();
            if (!self) return;
            const std::string* text = snapshot.value() ? snapshot.value()->string() : nullptr;
            if (!text) return self->endAttempt();
            const auto address = URL::string(*text);
            // The address comes from the database, so it has to parse and use one of the allowed
            // schemes before a download starts.
            if (address && self->allowedSchemes.count(address->scheme())) self->startDownload(*address);
            else self->endAttempt();
            Log::print("InpaintingModelManager: model remote location: " + *text);
        },
        [weak](const DatabaseError&) {
            if (auto self = weak.lock()) self->endAttempt();
        });
}

void InpaintingModelManager::startDownload(const URL& address) {
    notify([](auto& d) { d.modelDownloadDidStart(); });
    // Creates the folder that will hold the archive, along with missing parents, before the
    // downloader writes into it.
    FileManager::defaultManager().createDirectory(quarantineArchiveURL().deletingLastPathComponent().path(), true);
    std::weak_ptr<InpaintingModelManager> weak = shared_from_this();
    downloader_->maximumDownloadBytes = maximumArchiveBytes;
    // The digest is checked on the downloaded file, before the downloader unpacks anything.
    downloader_->verifyArchive = [weak](const std::string& path) {
        auto self = weak.lock();
        // A manager that has gone away also fails the check, so nothing is unpacked on its behalf.
        if (self && self->archiveMatchesDigest(path)) return true;
        Log::print("InpaintingModelManager:: model archive digest mismatch");
        return false;
    };
    downloader_->download(
        address, quarantineArchiveURL(),
        [weak](float fraction) {
            if (auto self = weak.lock()) {
                // Cut down to a whole percentage, so 0.756 is reported as 75.
                const int percent = static_cast<int>(fraction * 100);
                self->notify([percent](auto& d) { d.downloadProgressDidChange(percent); });
            }
        },
        [weak](DownloadStatus status) {
            if (auto self = weak.lock()) self->downloadFinished(status);
        });
}

void InpaintingModelManager::downloadFinished(DownloadStatus status) {
    setIdleTimerDisabled(false);
    // Cleared before any delegate call below, so a delegate may start a new download from its
    // callback.
    isDownloading_ = false;
    FileManager& files = FileManager::defaultManager();
    const std::string quarantine = quarantineArchiveURL().deletingLastPathComponent().path();
    if (status == DownloadStatus::downloadCompleted) {
        // Completed means the downloader found the digest right before it unpacked.
        files.removeItem(archiveURL().path());
        // Only the archive moves out of quarantine. What was unpacked there goes with the folder,
        // and loadModel unpacks the archive again in its new place.
        if (files.moveItem(quarantineArchiveURL().path(), archiveURL().path())) {
            files.removeItem(quarantine);
            notify([](auto& d) { d.modelDownloadDidSucceed(); });
            return;
        }
        // A failed move continues below as a failed download, so the folder is cleaned up and the
        // delegate is told.
        status = DownloadStatus::downloadFailed;
    }
    // A transfer suspended by the background resumes into this folder, partial file and all.
    const bool suspended = status == DownloadStatus::cancelled && downloader_->shouldResumeDownload();
    // Removed before free space is measured below, so the room a partial file took up is counted
    // as free again.
    if (!suspended) files.removeItem(quarantine);
    if (status == DownloadStatus::noInternet) {
        notify([](auto& d) { d.noInternetConnection(); });
    } else if (freeDiskSpaceInMB() >= kRequiredFreeMB) {
        notify([](auto& d) { d.modelDownloadDidFail(); });
    } else {
        notify([](auto& d) { d.notEnoughStorage(); });
    }
}

// Ends an attempt that stopped before the downloader was started; later endings go through
// downloadFinished.
void InpaintingModelManager::endAttempt() {
    setIdleTimerDisabled(false);
    isDownloading_ = false;
}

void InpaintingModelManager::inpaint(const UIImageRef& image, const UIImageRef& mask,
                                     std::function<void(UIImageRef)> completion) {
    // Without a loaded model or either picture the completion gets nullptr right away on the
    // calling thread; otherwise it runs on the worker queue.
    if (!pytorchModelComm_ || !image || !mask) {
        if (completion) completion(nullptr);
        return;
    }
    notify([](auto& d) { d.inpaintingDidStart(); });
    auto self = shared_from_this();
    // Capturing self keeps the manager, its communicator and its blend drawer alive until the fill
    // is done.
    DispatchQueue::global(DispatchQoS::userInteractive)->async([self, image, mask, completion] {
        auto answer = [&](UIImageRef picture) {
            if (completion) completion(std::move(picture));
        };
        const CGSize side{kNetworkSide, kNetworkSide};
        // The network takes a square, so both pictures are stretched to the same side and stay
        // aligned whatever their proportions.
        UIImageRef smallImage = resizedImage(image, side), smallMask = resizedImage(mask, side);
        UIImageRef filled;
        if (smallImage && smallMask)
            self->pytorchModelComm_->inpaint(*smallImage, *smallMask, [&](UIImageRef picture) { filled = picture; });
        if (!filled) return answer(nullptr);
        std::weak_ptr<InpaintingModelManager> weak = self;
        // Sent to the main queue only when the network produced a picture. It is not ordered
        // against the completion, which may run before or after it.
        DispatchQueue::main()->async([weak] {
            if (auto manager = weak.lock()) manager->notify([](auto& d) { d.inpaintingDidFinish(); });
        });
        // Stretching back to the original size undoes the squeeze to a square: a 2000 × 1000
        // picture regains its 2:1 shape before it is blended with the original under the mask.
        UIImageRef fullSize = resizedImage(filled, image->size());
        answer(fullSize ? self->inpaintBlendDrawer_->blend(image, fullSize, mask) : nullptr);
    });
}
