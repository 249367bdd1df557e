// The one watch every editor keeps over its original asset: what a library change does to the
// flag and the console before and after system version 15, and what waits for the main queue.

#include "ExportTestSupport.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/ProcessInfo.h"
#include "Platform/Photos/PHAsset.h"
#include "Platform/Photos/PHChange.h"
#include "Platform/Photos/PHPhotoLibrary.h"
#include "Src/Landing/OriginalAssetWatch.h"

#include <thread>

namespace {

// The system version is shared by the whole process, so the fixture remembers it and puts it back;
// otherwise a test that sets version 14 would change the tests after it.
class OriginalAssetWatchTest : public ExportTest {
protected:
    void SetUp() override {
        ExportTest::SetUp();
        version = ProcessInfo::processInfo().operatingSystemVersion();
    }
    void TearDown() override {
        ProcessInfo::processInfo().setOperatingSystemVersion(version);
        ExportTest::TearDown();
    }

    // Writes a small PNG, lets the library notice it and runs the main queue before fetching. It
    // returns the library's first image, not the one with the given name, so it relies on no other
    // picture coming first.
    PHAssetRef addOriginal(const std::string& name) {
        solidImage(12, 8, 90)->pngData()->writeToFile(libraryFolder + "/" + name);
        PHPhotoLibrary::shared()->checkForChanges();
        RunLoop::main().runUntilIdle();
        return PHAsset::fetchAssets(PHAssetMediaType::image).firstObject();
    }

    // Delivered from a thread other than the main one, as the library does.
    void deliver(const PHChange& change) {
        // The join means the callback has finished when deliver returns, which also makes the
        // captured reference sound. What the callback sent to the main queue is still waiting, so
        // a test can look at the two halves separately.
        std::thread([this, &change] { watch->photoLibraryDidChange(change); }).join();
    }

    std::shared_ptr<OriginalAssetWatch> watch = std::make_shared<OriginalAssetWatch>();
    OperatingSystemVersion version{};
};

// What the change says about the asset: no entry at all, an entry without an object afterwards, or
// an entry whose object afterwards is the asset itself.
enum class Details { none, deleted, survived };

PHChange changeFor(const PHAssetRef& asset, Details details) {
    if (details == Details::none || !asset) return PHChange({}, {});
    auto after = details == Details::survived ? asset : nullptr;
    return PHChange({{asset->localIdentifier(), std::make_shared<PHObjectChangeDetails>(asset, after, false)}}, {});
}

// Two sources decide the flag. The probe, which logs "Asset Found" or "Asset Deleted", can set it
// but never clears it. The change details count from version 15 on and are applied on the main
// queue, where they can set or clear it; a second probe follows them. So surviving details turn
// true into false, but with the file removed the probe sets it again. Version 14 ignores the
// details, and its main queue has nothing to do.
TEST_F(OriginalAssetWatchTest, ALibraryChangeSetsTheFlagAndLogsBeforeAndAfterVersion15) {
    struct Case {
        const char* name;
        int major;
        bool withAsset;
        bool fileRemoved;
        Details details;
        bool flagBefore;
        bool flagAfter;
        std::vector<std::string> onLibraryQueue;  // before the main queue runs
        std::vector<std::string> afterMainQueue;
    };
    const std::string found = "SI::: Asset Found", gone = "SI::: Asset Deleted",
                      none = "SI::: Update ChangeDetails Not Found.", updateGone = "SI::: Update Asset Deleted",
                      updateFound = "SI::: Update Asset Found";
    const Case cases[] = {
        {"deleted details", 15, true, false, Details::deleted, false, true, {found}, {updateGone, found}},
        {"surviving details clear", 15, true, false, Details::survived, true, false, {found}, {updateFound, found}},
        {"probe outvotes details", 15, true, true, Details::survived, false, true, {gone}, {updateFound, gone}},
        {"probe never clears", 15, true, false, Details::none, true, true, {found, none}, {}},
        {"no details", 15, true, false, Details::none, false, false, {found, none}, {}},
        {"no asset", 15, false, false, Details::none, false, false, {none}, {}},
        {"version 14 ignores deletion", 14, true, false, Details::deleted, false, false, {found}, {}},
        {"version 14 keeps the flag", 14, true, false, Details::survived, true, true, {found}, {}},
        {"version 14 probe", 14, true, true, Details::deleted, false, true, {gone}, {}},
        {"version 14 no asset", 14, false, false, Details::deleted, false, false, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileManager::defaultManager().removeItem(libraryFolder + "/original.png");
        auto asset = addOriginal("original.png");
        ASSERT_TRUE(asset);
        // The file goes after the fetch, so the watch holds an asset whose picture no longer
        // exists, which is what the probe has to detect.
        if (c.fileRemoved) FileManager::defaultManager().removeItem(libraryFolder + "/original.png");
        ProcessInfo::processInfo().setOperatingSystemVersion({c.major, 0, 0});
        // A new watch for each row keeps the previous row's asset and flag out of this one.
        watch = std::make_shared<OriginalAssetWatch>();
        if (c.withAsset) watch->originalPhAsset = asset;
        watch->isAssetDeleted = c.flagBefore;
        const auto change = changeFor(asset, c.details);
        // Drops whatever the preparation logged, so that the lists compared below hold only the
        // delivery's lines.
        lines.clear();

        deliver(change);
        EXPECT_EQ(lines, c.onLibraryQueue);
        lines.clear();
        RunLoop::main().runUntilIdle();
        EXPECT_EQ(lines, c.afterMainQueue);
        // Read only now, because from version 15 on the details take effect on the main queue.
        EXPECT_EQ(watch->isAssetDeleted.load(), c.flagAfter);
    }
}

TEST_F(OriginalAssetWatchTest, DetailsForAnAssetNoLongerWatchedAreDropped) {
    ProcessInfo::processInfo().setOperatingSystemVersion({15, 0, 0});
    auto first = addOriginal("first.png");
    watch->originalPhAsset = first;
    deliver(changeFor(first, Details::deleted));
    // A repick before the main queue runs: a new target, and its flag starts clear.
    watch->isAssetDeleted = true;
    watch->setAsset(nullptr);
    EXPECT_FALSE(watch->isAssetDeleted.load());
    lines.clear();
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(lines.empty());
    EXPECT_FALSE(watch->isAssetDeleted.load());

    // A watch that went before the main queue ran is not reached.
    watch->setAsset(first);
    deliver(changeFor(first, Details::deleted));
    // The queued work must not keep the watch alive: if it did, it would still write its lines
    // when the main queue runs.
    watch.reset();
    lines.clear();
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(lines.empty());
}

}  // namespace
