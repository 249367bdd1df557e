/*
 * Writes requested changes into a folder of pictures and tells observers how the folder differs
 * from the last look. Both jobs run on the library's serial queue: the requests a change block
 * makes are gathered in a PHChangeSession, checked for access, validated together and then written
 * to the store. The folder is then scanned and compared with a snapshot, so the library's own
 * writes and those of other programs reach observers by the same path. A main run loop timer,
 * armed again after each firing, drives the polling. Mutexes guard what other threads also touch:
 * the shared instance, the access state, the observer list and the timer.
 */
#include "Platform/Photos/PHPhotoLibrary.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/ProcessInfo.h"
#include "Platform/Photos/PHAssetChangeRequest.h"
#include "Platform/Photos/PHChangeSession.h"
#include "Platform/Photos/PHLibraryStore.h"

#include <algorithm>
#include <map>

const char* const PHPhotosErrorDomain = "PHPhotosErrorDomain";

namespace {

std::mutex sharedMutex;
std::shared_ptr<PHPhotoLibrary> sharedLibrary;

std::mutex accessMutex;
// Stands in for the setting while it holds a value; accessMutex guards it and the flag below.
std::optional<PHAuthorizationStatus> statusOverride;
// Only turns notDetermined into authorized; a denied or restricted status stands whatever was
// requested.
bool grantedByRequest = false;

// Unset and empty both mean full access, while an unrecognised value falls to denied, so a
// misspelt "Limited" closes the library instead of opening it.
PHAuthorizationStatus statusFromSetting() {
    auto value = ProcessInfo::processInfo().environmentValue("BRELLUM_PHOTO_ACCESS");
    if (!value || value->empty() || *value == "authorized") return PHAuthorizationStatus::authorized;
    if (*value == "limited") return PHAuthorizationStatus::limited;
    if (*value == "denied") return PHAuthorizationStatus::denied;
    if (*value == "restricted") return PHAuthorizationStatus::restricted;
    if (*value == "notDetermined") return PHAuthorizationStatus::notDetermined;
    Log::print("Photos: unknown BRELLUM_PHOTO_ACCESS \"" + *value + "\", access denied");
    return PHAuthorizationStatus::denied;
}

NSError photosError(long code, const std::string& description) {
    return NSError(PHPhotosErrorDomain, code, description);
}

// None means that changes may be written. Limited counts as full access here, and notDetermined
// lands in the default case: a change does not ask for permission itself, it fails as denied until
// requestAuthorization has been called.
std::optional<NSError> accessError() {
    switch (PHPhotoLibrary::authorizationStatus(PHAccessLevel::readWrite)) {
    case PHAuthorizationStatus::authorized:
    case PHAuthorizationStatus::limited: return std::nullopt;
    case PHAuthorizationStatus::restricted:
        return photosError(PHPhotosErrorAccessRestricted, "Access to the photo library is restricted.");
    default: return photosError(PHPhotosErrorAccessUserDenied, "The user has not allowed access to the photo library.");
    }
}

// Checks a request before anything is written, so that a refused change writes nothing.
std::optional<NSError> validate(PHLibraryStore& store, const PHAssetChangeRequest& request) {
    switch (request.kind()) {
    case PHAssetChangeRequest::Kind::createFromImage:
        if (!request.image()) return photosError(PHPhotosErrorInvalidResource, "No picture to add.");
        return std::nullopt;
    case PHAssetChangeRequest::Kind::createFromFile:
        // Loads the file only to learn whether it is a picture; apply() reads the bytes again.
        if (!request.fileURL() || !UIImage::contentsOfFile(request.fileURL()->path())) {
            return photosError(PHPhotosErrorInvalidResource, "The file is no picture.");
        }
        return std::nullopt;
    case PHAssetChangeRequest::Kind::edit: {
        if (!store.find(request.assetIdentifier())) {
            return photosError(PHPhotosErrorIdentifierNotFound, "The asset is no longer in the library.");
        }
        const auto& output = request.contentEditingOutput();
        // The output must belong to the asset being edited, and apply() dereferences both the
        // output and its adjustment data without checking again.
        if (!output || output->assetIdentifier() != request.assetIdentifier() || !output->adjustmentData()) {
            return photosError(PHPhotosErrorInvalidResource, "The edit has no output or no adjustment data.");
        }
        if (!UIImage::contentsOfFile(output->renderedContentURL().path())) {
            return photosError(PHPhotosErrorInvalidResource, "The rendered content is missing or no picture.");
        }
        return std::nullopt;
    }
    }
    return std::nullopt;
}

// Needs a request that validate() has passed, since the image, URL and editing output are
// dereferenced unchecked. A case that fails breaks out to the internal error at the end, which
// carries the text left in error.
std::optional<NSError> apply(PHLibraryStore& store, const PHAssetChangeRequest& request) {
    std::string error;
    switch (request.kind()) {
    case PHAssetChangeRequest::Kind::createFromImage: {
        auto png = request.image()->pngData();
        if (png && store.addFile(*png, "PNG", &error)) return std::nullopt;
        // The store was not called in this case, so the text is set here.
        if (!png) error = "The picture cannot be encoded.";
        break;
    }
    case PHAssetChangeRequest::Kind::createFromFile: {
        auto bytes = Data::contentsOf(*request.fileURL(), &error);
        std::string extension = request.fileURL()->pathExtension();
        // The bytes are stored as they are, not encoded again, under the source's extension; a
        // file without one is stored as JPG.
        if (bytes && store.addFile(*bytes, extension.empty() ? "JPG" : extension, &error)) return std::nullopt;
        break;
    }
    case PHAssetChangeRequest::Kind::edit: {
        // The request carries an identifier but the store files edits by name, so the record is
        // looked up again; the file may also have gone since validation.
        auto record = store.find(request.assetIdentifier());
        const auto& output = *request.contentEditingOutput();
        if (record && store.commitEdit(record->fileName, *output.adjustmentData(), output.renderedContentURL().path(), &error)) {
            return std::nullopt;
        }
        break;
    }
    }
    return photosError(PHPhotosErrorInternalError, error);
}

}  // namespace

// The mutex covers the list and the timer id, which callers and the run loop reach from their own
// threads.
struct PHPhotoLibrary::Observers {
    std::mutex mutex;
    std::vector<std::weak_ptr<PHPhotoLibraryChangeObserver>> list;
    std::optional<RunLoop::TimerID> pollTimer;
    // What the observers were last told about; touched on the library's queue only.
    std::map<std::string, PHAssetRecord> snapshot;

    // Prunes expired entries and returns strong references, so observers can be called without the
    // mutex held and may register or unregister from inside their callback. An observer can still
    // expire between the two passes, hence the second check.
    std::vector<std::shared_ptr<PHPhotoLibraryChangeObserver>> alive() {
        std::lock_guard<std::mutex> lock(mutex);
        list.erase(std::remove_if(list.begin(), list.end(), [](const auto& weak) { return weak.expired(); }), list.end());
        std::vector<std::shared_ptr<PHPhotoLibraryChangeObserver>> strong;
        for (const auto& weak : list) {
            if (auto observer = weak.lock()) strong.push_back(observer);
        }
        return strong;
    }
};

// The first non-empty variable wins and is used as it stands; only the home folder gets the
// suffix. HOME=/home/u gives /home/u/Pictures/Brellum, and no HOME gives ./Pictures/Brellum.
std::string PHPhotoLibrary::defaultFolder() {
    auto& process = ProcessInfo::processInfo();
    if (auto folder = process.environmentValue("BRELLUM_PHOTO_LIBRARY"); folder && !folder->empty()) return *folder;
    if (auto folder = process.environmentValue("XDG_PICTURES_DIR"); folder && !folder->empty()) return *folder;
    auto home = process.environmentValue("HOME");
    return (home && !home->empty() ? *home : std::string(".")) + "/Pictures/Brellum";
}

std::shared_ptr<PHPhotoLibrary> PHPhotoLibrary::shared() {
    std::lock_guard<std::mutex> lock(sharedMutex);
    if (!sharedLibrary) sharedLibrary = std::make_shared<PHPhotoLibrary>(defaultFolder());
    return sharedLibrary;
}

void PHPhotoLibrary::resetSharedForTesting(const std::optional<std::string>& folder) {
    // Built before the lock is taken, because the constructor scans the folder and shared() would
    // wait for it. Callers holding the earlier library keep using that one.
    auto library = std::make_shared<PHPhotoLibrary>(folder ? *folder : defaultFolder());
    std::lock_guard<std::mutex> lock(sharedMutex);
    sharedLibrary = library;
}

PHAuthorizationStatus PHPhotoLibrary::authorizationStatus() {
    return authorizationStatus(PHAccessLevel::readWrite);
}

// The level makes no difference: addOnly and readWrite get the same answer.
PHAuthorizationStatus PHPhotoLibrary::authorizationStatus(PHAccessLevel) {
    std::lock_guard<std::mutex> lock(accessMutex);
    PHAuthorizationStatus status = statusOverride ? *statusOverride : statusFromSetting();
    if (status == PHAuthorizationStatus::notDetermined && grantedByRequest) return PHAuthorizationStatus::authorized;
    return status;
}

void PHPhotoLibrary::requestAuthorization(std::function<void(PHAuthorizationStatus)> handler) {
    requestAuthorization(PHAccessLevel::readWrite, std::move(handler));
}

void PHPhotoLibrary::requestAuthorization(PHAccessLevel level, std::function<void(PHAuthorizationStatus)> handler) {
    {
        // The lock ends with this scope because authorizationStatus() takes the same mutex, which
        // is not recursive.
        std::lock_guard<std::mutex> lock(accessMutex);
        grantedByRequest = true;
    }
    PHAuthorizationStatus status = authorizationStatus(level);
    shared()->queue()->async([handler = std::move(handler), status] {
        if (handler) handler(status);
    });
}

void PHPhotoLibrary::setAuthorizationStatusForTesting(const std::optional<PHAuthorizationStatus>& status) {
    std::lock_guard<std::mutex> lock(accessMutex);
    statusOverride = status;
    grantedByRequest = false;
}

PHPhotoLibrary::PHPhotoLibrary(std::string folder)
    : store_(std::make_unique<PHLibraryStore>(std::move(folder))),
      queue_(DispatchQueue::serial("PHPhotoLibrary")),
      observers_(std::make_unique<Observers>()) {
    // Files already present count as known, so the first check does not report them as inserted.
    for (auto& record : store_->scan()) observers_->snapshot.emplace(record.localIdentifier, record);
}

PHPhotoLibrary::~PHPhotoLibrary() {
    if (observers_->pollTimer) RunLoop::main().cancel(*observers_->pollTimer);
}

const std::string& PHPhotoLibrary::folder() const {
    return store_->folder();
}

// An observer registered twice is called twice for each change; unregistering removes both
// entries.
void PHPhotoLibrary::registerChangeObserver(const std::shared_ptr<PHPhotoLibraryChangeObserver>& observer) {
    if (!observer) return;
    {
        std::lock_guard<std::mutex> lock(observers_->mutex);
        observers_->list.push_back(observer);
    }
    // A new timer each time: the run loop may have dropped the earlier one (a reset clock).
    schedulePoll();
}

// Leaves the timer alone: the next poll finds no observer and does not arm another.
void PHPhotoLibrary::unregisterChangeObserver(const std::shared_ptr<PHPhotoLibraryChangeObserver>& observer) {
    std::lock_guard<std::mutex> lock(observers_->mutex);
    auto& list = observers_->list;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const auto& weak) { return weak.expired() || weak.lock() == observer; }),
               list.end());
}

// Keeps at most one timer id, cancelling the earlier timer first. The callback holds the library
// weakly, so polling alone does not keep it alive.
void PHPhotoLibrary::schedulePoll() {
    std::weak_ptr<PHPhotoLibrary> weakSelf = shared_from_this();
    std::lock_guard<std::mutex> lock(observers_->mutex);
    if (observers_->pollTimer) RunLoop::main().cancel(*observers_->pollTimer);
    observers_->pollTimer = RunLoop::main().schedule(kPollInterval, [weakSelf] {
        auto self = weakSelf.lock();
        if (!self) return;
        {
            // Released before alive() and schedulePoll(), which lock the same mutex.
            std::lock_guard<std::mutex> lock(self->observers_->mutex);
            self->observers_->pollTimer.reset();
        }
        if (self->observers_->alive().empty()) return;  // polling stops with the last observer
        self->checkForChanges();
        self->schedulePoll();
    });
}

void PHPhotoLibrary::checkForChanges() {
    auto self = shared_from_this();
    queue_->async([self] { self->noticeChanges(); });
}

// Compares a fresh scan with the snapshot by identifier. Gone from the scan means removed, a
// different signature means changed, and new in the scan means inserted. With a and b before and b
// and c now, a is removed, c is inserted, and b is reported only if its signature differs. Must
// run on the library's queue, which is what keeps the snapshot consistent without a lock.
void PHPhotoLibrary::noticeChanges() {
    std::map<std::string, PHAssetRecord> now;
    for (auto& record : store_->scan()) now.emplace(record.localIdentifier, record);
    auto& before = observers_->snapshot;
    std::map<std::string, std::shared_ptr<PHObjectChangeDetails>> details;
    std::vector<std::string> inserted;
    for (const auto& [identifier, old] : before) {
        auto found = now.find(identifier);
        if (found == now.end()) {
            // Otherwise a later file of the same name would pick up the edit of the one that has
            // gone.
            store_->removeEdit(old.fileName);
            details[identifier] = std::make_shared<PHObjectChangeDetails>(std::make_shared<PHAsset>(old), nullptr, false);
        } else if (found->second.signature != old.signature) {
            details[identifier] = std::make_shared<PHObjectChangeDetails>(std::make_shared<PHAsset>(old),
                                                                          std::make_shared<PHAsset>(found->second), true);
        }
    }
    for (const auto& entry : now) {
        if (!before.count(entry.first)) inserted.push_back(entry.first);
    }
    // Replaced before anyone is told, and also when nobody observes, so a difference is reported
    // once and the next check starts from this scan.
    before = std::move(now);
    PHChange change(std::move(details), std::move(inserted));
    if (change.isEmpty()) return;
    for (auto& observer : observers_->alive()) observer->photoLibraryDidChange(change);
}

void PHPhotoLibrary::performChanges(std::function<void()> changeBlock, ChangeCompletion completion) {
    auto self = shared_from_this();
    queue_->async([self, changeBlock = std::move(changeBlock), completion = std::move(completion)] {
        self->applyChanges(changeBlock, completion);
    });
}

// The block runs before access is checked, so it runs even when access is refused; only its
// requests are then dropped. A block that makes no request succeeds whatever the access.
void PHPhotoLibrary::applyChanges(const std::function<void()>& changeBlock, const ChangeCompletion& completion) {
    PHChangeSession::begin();
    if (changeBlock) changeBlock();
    auto requests = PHChangeSession::end();

    std::optional<NSError> error = requests.empty() ? std::nullopt : accessError();
    for (const auto& request : requests) {
        if (error) break;
        error = validate(*store_, *request);
    }
    // Starts only once every request has passed validation. A failure here stops the loop, but
    // files written by earlier requests stay.
    for (const auto& request : requests) {
        if (error) break;
        error = apply(*store_, *request);
    }
    // Runs after an error too, since some requests may already have been written, and before the
    // completion, so observers hear of the change first.
    noticeChanges();
    if (completion) completion(!error, error);
}
