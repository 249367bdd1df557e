/*
 * Checks how the photo library tells its observers about changes, both those it makes itself and
 * those made to the files behind its back. The latter are found by a periodic poll, which the
 * tests trigger by advancing the main run loop by kPollInterval, or by an explicit
 * checkForChanges. A recording observer counts the calls and keeps what the latest change said, so
 * each test alternates between making a change, letting the run loop work and reading the record.
 */
#include "PhotosTestSupport.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Photos/PHChange.h"
#include "Platform/Photos/PHPhotoLibrary.h"
#include "Platform/Photos/UIImageWriteToSavedPhotosAlbum.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace {

using ChangeObserverTest = PhotosTest;

// Calls add up and calledOnMain stays set once true, while details and inserted describe only the
// latest change.
class RecordingObserver : public PHPhotoLibraryChangeObserver {
public:
    explicit RecordingObserver(PHAssetRef watched) : watched_(std::move(watched)) {}

    void photoLibraryDidChange(const PHChange& change) override {
        // Callbacks come off the main thread, so the record is written under a lock.
        std::lock_guard<std::mutex> lock(mutex_);
        ++calls;
        if (isMainThread()) calledOnMain = true;
        // Without a watched asset there is nothing to ask about, so details stays null.
        details = watched_ ? change.changeDetailsForObject(*watched_) : nullptr;
        inserted = change.insertedLocalIdentifiers();
    }

    std::mutex mutex_;
    int calls = 0;
    bool calledOnMain = false;
    std::shared_ptr<PHObjectChangeDetails> details;
    std::vector<std::string> inserted;

private:
    PHAssetRef watched_;
};

TEST_F(ChangeObserverTest, AFileRemovedFromTheFolderIsNoticedAsADeletedAsset) {
    addFile("photo.png", 4, 4, 40);
    auto asset = assetNamed("photo.png");
    auto observer = std::make_shared<RecordingObserver>(asset);
    PHPhotoLibrary::shared()->registerChangeObserver(observer);

    RunLoop::main().advance(PHPhotoLibrary::kPollInterval);
    EXPECT_EQ(observer->calls, 1);  // the file added after the library was made
    EXPECT_EQ(observer->inserted, std::vector<std::string>{asset->localIdentifier()});

    // Three more polls over an unchanged folder must not repeat the insertion already reported.
    RunLoop::main().advance(3 * PHPhotoLibrary::kPollInterval);
    EXPECT_EQ(observer->calls, 1) << "nothing changed, nobody told";

    FileManager::defaultManager().removeItem(pathOf("photo.png"));
    RunLoop::main().advance(PHPhotoLibrary::kPollInterval);
    ASSERT_EQ(observer->calls, 2);
    EXPECT_FALSE(observer->calledOnMain);
    ASSERT_TRUE(observer->details);
    EXPECT_TRUE(observer->details->objectWasDeleted());
    EXPECT_FALSE(observer->details->objectAfterChanges());
    // The deleted asset is still available as it was before the change, so an observer can tell
    // which one went.
    EXPECT_EQ(observer->details->objectBeforeChanges()->localIdentifier(), asset->localIdentifier());
}

TEST_F(ChangeObserverTest, ChangesMadeThroughTheLibraryAreToldAtOnceAndUnregisteredObserversHearNothing) {
    addFile("photo.png", 4, 4, 40);
    auto asset = assetNamed("photo.png");
    auto observer = std::make_shared<RecordingObserver>(asset);
    auto library = PHPhotoLibrary::shared();
    // Without this the pending insertion of photo.png would reach the observer too and upset the
    // counts below.
    library->checkForChanges();  // settle the file added behind the library's back
    RunLoop::main().runUntilIdle();
    library->registerChangeObserver(observer);

    UIImageWriteToSavedPhotosAlbum(solidImage(2, 2, 1, 1, 1), nullptr, nullptr);
    RunLoop::main().runUntilIdle();
    ASSERT_EQ(observer->calls, 1);
    EXPECT_EQ(observer->inserted.size(), 1u);
    // The saved picture is a new asset; the watched one is untouched, so the change holds no
    // details for it.
    EXPECT_FALSE(observer->details);

    // Rewriting the file is a content change of the same asset.
    addFile("photo.png", 4, 4, 90);
    library->checkForChanges();
    RunLoop::main().runUntilIdle();
    ASSERT_EQ(observer->calls, 2);
    ASSERT_TRUE(observer->details);
    EXPECT_TRUE(observer->details->assetContentChanged());
    ASSERT_TRUE(observer->details->objectAfterChanges());

    library->unregisterChangeObserver(observer);
    FileManager::defaultManager().removeItem(pathOf("photo.png"));
    // Both ways of noticing the removal are tried, the poll and the explicit check, and the count
    // must stay at 2.
    RunLoop::main().advance(2 * PHPhotoLibrary::kPollInterval);
    library->checkForChanges();
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(observer->calls, 2);
}

TEST_F(ChangeObserverTest, ObserversAreHeldWeakly) {
    auto observer = std::make_shared<RecordingObserver>(nullptr);
    std::weak_ptr<RecordingObserver> weak = observer;
    PHPhotoLibrary::shared()->registerChangeObserver(observer);
    // This drops the only strong reference. If registration had kept one of its own, the weak
    // pointer would not expire.
    observer.reset();
    EXPECT_TRUE(weak.expired());
    addFile("photo.png", 4, 4, 40);
    RunLoop::main().advance(PHPhotoLibrary::kPollInterval);  // must not call a dead observer
}

}  // namespace
