/*
 * Covers the way from a picker to the delegate: fitting pictures into a square, copying picked
 * videos into a folder of their own, and the two system pickers a presenter can show. A presenter
 * with its default limit of 1 shows the image picker, and with a limit of 0 the photo picker; both
 * report through MediaPickerDelegate. Tests present on the landing screen, settle, pick through
 * the picker object and then read what a MediaRecorder collected.
 */
#include "LandingTestSupport.h"
#include "Platform/Dispatch/RunLoop.h"

#include "Platform/AVFoundation/AVAsset.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Photos/PHAsset.h"
#include "Platform/Photos/PHPhotoLibrary.h"
#include "Platform/UIKit/UIImagePickerController.h"
#include "Src/Extensions/UIImageExtensions.h"
#include "Src/Landing/DDManager.h"
#include "Src/Landing/MediaPickerPresenter.h"
#include "tests/Support/RunLoopPump.h"

#include <algorithm>
#include <fstream>

namespace {

// Each callback adds one entry, even for an empty list, so a cancel can be told from no delivery
// at all.
struct MediaRecorder : MediaPickerDelegate {
    std::vector<std::vector<std::shared_ptr<PickerMedia>>> deliveries;
    int processing = 0;
    void didFinishPickingWithMedia(const std::vector<std::shared_ptr<PickerMedia>>& media) override {
        deliveries.push_back(media);
    }
    void startProcessingMedia() override { ++processing; }
};

// The content is not a playable video; only its size of 2,500,000 bytes matters. The stream is a
// temporary, so the file is closed and complete before the path is returned.
std::string writeVideoFile(const std::string& path) {
    std::ofstream(path) << std::string(2500000, 'v');
    return path;
}

}  // namespace

TEST_F(LandingTest, PicturesFitTheSquareWithRoundedSides) {
    struct Case {
        int width, height;
        double side;
        CGSize expected;
    };
    // The longer side becomes the square's side, also for smaller pictures, which are enlarged.
    // The other side is rounded to the nearest whole number: 500x1727 gives 500 * 2048 / 1727 =
    // 592.94, so 593, and 300x200 in 128 gives 85.33, so 85.
    for (const Case& c : {Case{4000, 3000, 2048, {2048, 1536}}, Case{3000, 4000, 2048, {1536, 2048}},
                          Case{1000, 500, 2048, {2048, 1024}}, Case{100, 100, 2048, {2048, 2048}},
                          Case{1080, 1920, 2048, {1152, 2048}}, Case{500, 1727, 2048, {593, 2048}},
                          Case{300, 200, 128, {128, 85}}, Case{200, 300, 128, {85, 128}}}) {
        auto fitted = resizedToFitSquare(*solidImage(c.width, c.height), c.side);
        ASSERT_NE(fitted, nullptr);
        EXPECT_EQ(fitted->size(), c.expected) << c.width << "x" << c.height;
    }
    // The short side would be 2048 / 5000 = 0.41, which rounds to 0.
    EXPECT_EQ(resizedToFitSquare(*solidImage(5000, 1), 2048), nullptr) << "a side of 0 cannot be drawn";
}

TEST_F(LandingTest, PickedVideoCopiesAreUniqueAndLiveAsLongAsTheirItem) {
    const std::string source = writeVideoFile(FileManager::defaultManager().homeDirectory() + "/clip.mov");
    auto first = PickerMedia::initWithVideoUrl(URL::fileURL(source), std::string("id-1"));
    // The same source is picked twice, so a copy named only after its source would collide with
    // the first one.
    auto second = PickerMedia::initWithVideoUrl(URL::fileURL(source), std::nullopt);
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(first->temporaryFileUrl && second->temporaryFileUrl);
    EXPECT_NE(*first->temporaryFileUrl, *second->temporaryFileUrl);
    EXPECT_EQ(first->temporaryFileUrl->deletingLastPathComponent().lastPathComponent(), "PickedVideo");
    EXPECT_EQ(first->getMediaType(), PickerMediaType::video);
    EXPECT_EQ(first->getLocalIdentifier(), "id-1");
    EXPECT_EQ(second->getLocalIdentifier(), std::nullopt);
    // Whole megabytes of 1,000,000 bytes are counted and the rest is dropped before formatting:
    // 2,500,000 bytes give 2, and 999,999 give 0.
    EXPECT_EQ(first->getMediaMemory(), "2.000000 MB");

    // The path is saved first because releasing the item deletes its copy. Code that needs the
    // file has to keep the item, not just its URL; the other item's copy is untouched.
    const std::string firstCopy = first->temporaryFileUrl->path();
    first.reset();
    EXPECT_FALSE(FileManager::defaultManager().fileExists(firstCopy));
    EXPECT_TRUE(FileManager::defaultManager().fileExists(second->temporaryFileUrl->path()));

    // A source that cannot be copied yields no item, so callers have to check for null.
    EXPECT_EQ(PickerMedia::initWithVideoUrl(URL::fileURL(source + ".missing"), std::nullopt), nullptr);
    auto picture = PickerMedia::initWithImage(solidImage(2, 2), std::nullopt);
    EXPECT_EQ(picture->getMediaType(), PickerMediaType::image);
    EXPECT_FALSE(picture->temporaryFileUrl.has_value());
    EXPECT_EQ(PickerMedia::megabytesText(999999), "0.000000 MB");
    EXPECT_EQ(PickerMedia::megabytesText(3000000), "3.000000 MB");
    EXPECT_EQ(pickerMediaTypeFromRawValue(3), std::nullopt);
}

TEST_F(LandingTest, OnlyTheFirstPresenterClearsPickedVideos) {
    // The flag is static and an earlier test may have used it up, so it is set again here.
    MediaPickerPresenter::shouldClearPickedVideoDirectory = true;
    const URL folder = PickerMedia::getPickedVideoDirectory();
    std::ofstream(folder.appendingPathComponent("old.mov").path()) << "old";
    auto first = MediaPickerPresenter::make();
    EXPECT_FALSE(DDManager::fileExists(folder.appendingPathComponent("old.mov")));
    EXPECT_EQ(first->selectionLimit, 1);
    EXPECT_EQ(first->mediaFilter, PickerMediaType::imageAndVideo);
    EXPECT_EQ(first->imageResizeSize, 2048.0);
    EXPECT_FALSE(first->shouldFetchPhotoLibraryAsset);

    std::ofstream(PickerMedia::getPickedVideoDirectory().appendingPathComponent("new.mov").path()) << "new";
    // Only the first presenter clears the folder. A copy lives there as long as its item, so
    // clearing it again could delete files that are still in use.
    auto second = MediaPickerPresenter::make();
    EXPECT_TRUE(DDManager::fileExists(folder.appendingPathComponent("new.mov")));
}

TEST_F(LandingTest, ImagePickerPathDeliversOneFittedPictureOrAnEmptyList) {
    addLibraryPicture(4000, 3000, "wide");
    auto presenter = MediaPickerPresenter::make();
    auto recorder = std::make_shared<MediaRecorder>();
    presenter->delegate = recorder;
    presenter->mediaFilter = PickerMediaType::image;
    presenter->presentPickerOn(landing);
    settle();
    auto picker = presentedPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->mediaTypes, std::vector<std::string>{"public.image"});
    ASSERT_TRUE(picker->pickItem(0));
    settle();
    ASSERT_EQ(recorder->deliveries.size(), 1u);
    ASSERT_EQ(recorder->deliveries[0].size(), 1u);
    EXPECT_EQ(recorder->processing, 1);
    EXPECT_EQ(recorder->deliveries[0][0]->getImage()->size(), (CGSize{2048, 1536}));
    // Interaction has to be enabled once the pick is delivered, or the screen would no longer take
    // touches.
    EXPECT_TRUE(landing->view()->isUserInteractionEnabled());

    presenter->presentPickerOn(nullptr);  // the screen shown before is used again
    settle();
    ASSERT_NE(presentedPicker(), nullptr);
    presentedPicker()->cancel();
    settle();
    ASSERT_EQ(recorder->deliveries.size(), 2u);
    // A cancel arrives as an empty list, so a delegate must check the size before it takes the
    // first element.
    EXPECT_TRUE(recorder->deliveries[1].empty());
    EXPECT_EQ(recorder->processing, 1) << "a cancel is not processed";
}

// An editor writes its result into the asset of the photo it shows, so the pick must name it
// whenever the picker knows it.
TEST_F(LandingTest, ImagePickerPathNamesThePickedAssetWhenTheLibraryMayBeRead) {
    // named tells whether the delivered item must carry the asset's identifier. Limited access is
    // enough for that; with denied or restricted access the pick is still delivered, but without
    // an identifier.
    struct Case {
        const char* name;
        PHAuthorizationStatus status;
        bool movie;
        bool named;
    };
    const Case cases[] = {
        {"picture, authorized", PHAuthorizationStatus::authorized, false, true},
        {"picture, limited", PHAuthorizationStatus::limited, false, true},
        {"movie, authorized", PHAuthorizationStatus::authorized, true, true},
        {"picture, denied", PHAuthorizationStatus::denied, false, false},
        {"movie, restricted", PHAuthorizationStatus::restricted, true, false},
    };
    addLibraryPicture(40, 30, "still");
    writeVideoFile(libraryFolder + "/clip.mov");
    auto presenter = MediaPickerPresenter::make();
    auto recorder = std::make_shared<MediaRecorder>();
    presenter->delegate = recorder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PHPhotoLibrary::setAuthorizationStatusForTesting(c.status);
        // One presenter and one recorder serve all rows, so earlier deliveries are dropped to make
        // the count of 1 below belong to this row.
        recorder->deliveries.clear();
        presenter->presentPickerOn(landing);
        settle();
        auto picker = presentedPicker();
        ASSERT_NE(picker, nullptr);
        const auto& items = picker->items();
        const auto row =
            std::find_if(items.begin(), items.end(), [&](const auto& item) { return item.isMovie == c.movie; });
        ASSERT_NE(row, items.end());
        const auto expected = c.named && row->asset ? std::optional(row->asset->localIdentifier()) : std::nullopt;
        // Guards the table itself: if a row that should be named had no asset, expected would be
        // empty and a missing identifier would pass unnoticed.
        ASSERT_EQ(expected.has_value(), c.named);
        ASSERT_TRUE(picker->pickItem(std::size_t(row - items.begin())));
        settle();
        ASSERT_EQ(recorder->deliveries.size(), 1u);
        ASSERT_EQ(recorder->deliveries[0].size(), 1u);
        EXPECT_EQ(recorder->deliveries[0][0]->getMediaType(),
                  c.movie ? PickerMediaType::video : PickerMediaType::image);
        EXPECT_EQ(recorder->deliveries[0][0]->getLocalIdentifier(), expected);
    }
}

TEST_F(LandingTest, PhotoPickerPathCollectsEveryLoadedItem) {
    addLibraryPicture(40, 30, "a");
    addLibraryPicture(30, 40, "b");
    writeVideoFile(libraryFolder + "/c.mov");
    auto presenter = MediaPickerPresenter::make();
    auto recorder = std::make_shared<MediaRecorder>();
    presenter->delegate = recorder;
    // In the photo picker a limit of 0 means any number of items.
    presenter->selectionLimit = 0;
    presenter->presentPickerOn(landing);
    settle();
    auto picker = std::dynamic_pointer_cast<PHPickerViewController>(landing->presentedViewController());
    ASSERT_NE(picker, nullptr);
    // The presenter's default of pictures and videos becomes no filter at all, so the movie is
    // listed next to the two pictures.
    EXPECT_EQ(picker->configuration().filter, std::nullopt);
    ASSERT_EQ(picker->entries().size(), 3u);
    ASSERT_TRUE(picker->pick({0, 1, 2}));
    // The items finish loading some time after pick returns, so the loop is pumped and the clock
    // moved by 0.5 s at each check until a delivery arrives.
    ASSERT_TRUE(pumpRunLoopUntil([&] {
        RunLoop::main().advance(0.5);
        return !recorder->deliveries.empty();
    }));
    // All three items come in one delivery, not one by one as they load.
    ASSERT_EQ(recorder->deliveries[0].size(), 3u);
    int pictures = 0;
    for (const auto& item : recorder->deliveries[0]) {
        pictures += item->getMediaType() == PickerMediaType::image;
        EXPECT_TRUE(item->getLocalIdentifier().has_value());
    }
    EXPECT_EQ(pictures, 2);
    // The start of processing is announced once for the whole pick, not once for each item.
    EXPECT_EQ(recorder->processing, 1);
}
