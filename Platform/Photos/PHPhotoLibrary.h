#pragma once
// The photo library: a folder of pictures (the user's pictures folder, $BRELLUM_PHOTO_LIBRARY
// when set). Changes go through performChanges; observers hear of every change, also of files
// added, edited or removed by others, on a queue of the library's own. The folder is looked at
// every second on the run loop's clock while someone observes.
//
// Access is a setting: $BRELLUM_PHOTO_ACCESS is "authorized" (the default), "limited",
// "denied", "restricted" or "notDetermined"; a request while not determined is granted.

#include "Platform/Network/NSError.h"
#include "Platform/Photos/PHChange.h"
#include "Platform/Photos/PHTypes.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class DispatchQueue;
class PHLibraryStore;

class PHPhotoLibrary : public std::enable_shared_from_this<PHPhotoLibrary> {
public:
    using ChangeCompletion = std::function<void(bool success, const std::optional<NSError>& error)>;

    static std::shared_ptr<PHPhotoLibrary> shared();
    // The folder the shared library would use now.
    static std::string defaultFolder();
    // Tests: the shared library over another folder (or the default one again) from now on.
    static void resetSharedForTesting(const std::optional<std::string>& folder = std::nullopt);

    static PHAuthorizationStatus authorizationStatus();
    static PHAuthorizationStatus authorizationStatus(PHAccessLevel level);
    // The handler runs on a queue of the library's own.
    static void requestAuthorization(std::function<void(PHAuthorizationStatus)> handler);
    static void requestAuthorization(PHAccessLevel level, std::function<void(PHAuthorizationStatus)> handler);
    // Tests: overrides the setting; none goes back to it.
    static void setAuthorizationStatusForTesting(const std::optional<PHAuthorizationStatus>& status);

    explicit PHPhotoLibrary(std::string folder);
    ~PHPhotoLibrary();

    const std::string& folder() const;
    // Held weakly, as on the platform.
    void registerChangeObserver(const std::shared_ptr<PHPhotoLibraryChangeObserver>& observer);
    void unregisterChangeObserver(const std::shared_ptr<PHPhotoLibraryChangeObserver>& observer);

    // Runs the block on the library's queue, applies the requests it made (all or none of the
    // checks pass), tells the observers, then calls the completion on the library's queue.
    void performChanges(std::function<void()> changeBlock, ChangeCompletion completion);
    // Looks at the folder now (on the library's queue) and tells observers what changed.
    void checkForChanges();

    // Internal to Photos.
    PHLibraryStore& store() { return *store_; }
    const std::shared_ptr<DispatchQueue>& queue() const { return queue_; }

    static constexpr double kPollInterval = 1.0;

private:
    struct Observers;
    void applyChanges(const std::function<void()>& changeBlock, const ChangeCompletion& completion);
    void noticeChanges();
    void schedulePoll();

    std::unique_ptr<PHLibraryStore> store_;
    std::shared_ptr<DispatchQueue> queue_;
    std::unique_ptr<Observers> observers_;
};
