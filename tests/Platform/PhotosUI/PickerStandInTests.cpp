/*
 * Drives the two picture pickers as a user would, by item index, over a small library folder and
 * inside a real window. A test makes a picker, sets a recording delegate, presents it through show
 * and then picks or cancels; the recorder holds what the picker reported. The recorders are kept
 * in local variables for the whole test. Run loop, application, access status and shared library
 * are global, so the fixture sets them before each test.
 */
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Photos/PHAsset.h"
#include "Platform/Photos/PHPhotoLibrary.h"
#include "Platform/PhotosUI/PHPickerViewController.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIGraphics.h"
#include "Platform/UIKit/UIImagePickerController.h"
#include "Platform/UIKit/UIWindow.h"
#include "tests/Support/FifoInPlace.h"
#include "tests/Support/RunLoopPump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

namespace {

// The library holds a.png (30 × 20), b.png (20 × 30) and c.mov. The tests rely on that order:
// index 0 is the wide picture, 1 the tall one, and 2 the movie where movies are offered.
class PickerStandInTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With the manual clock, time moves when a test advances it, so animated transitions do
        // not depend on the speed of the machine.
        RunLoop::main().useManualClock(true);
        UIApplication::resetShared();
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = FileManager::defaultManager().homeDirectory() + "/Library-" + test->name();
        FileManager::defaultManager().createDirectory(folder, true);
        writePicture("a.png", 30, 20);
        writePicture("b.png", 20, 30);
        // The contents are no real movie; the pickers are expected to list and hand it over as a
        // file without decoding it.
        std::ofstream(folder + "/c.mov") << "movie";
        PHPhotoLibrary::setAuthorizationStatusForTesting(PHAuthorizationStatus::authorized);
        PHPhotoLibrary::resetSharedForTesting(folder);
        host = std::make_shared<UIViewController>();
        // A controller can present others once it is in a window on screen, so the host becomes
        // the root of a visible window before any picker is shown.
        window = UIWindow::make(UIApplication::shared()->connectWindowScene());
        window->setRootViewController(host);
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        // Pending work runs while the test's library is still in place; after that the access
        // status and the shared library are released for the next test.
        RunLoop::main().runUntilIdle();
        PHPhotoLibrary::setAuthorizationStatusForTesting(std::nullopt);
        PHPhotoLibrary::resetSharedForTesting(std::nullopt);
    }
    void writePicture(const std::string& name, int width, int height) {
        // Scale 1 makes one point one pixel, so the file has exactly the given width and height.
        UIGraphicsBeginImageContextWithOptions(CGSize{CGFloat(width), CGFloat(height)}, true, 1);
        UIColor::red()->setFill();
        UIGraphicsGetCurrentContext()->fill(CGRect{{0, 0}, {CGFloat(width), CGFloat(height)}});
        UIGraphicsGetImageFromCurrentImageContext()->pngData()->writeToFile(folder + "/" + name);
        UIGraphicsEndImageContext();
    }
    // Presents without animation and lets the run loop settle, so the picker is on screen and can
    // take picks when this returns.
    void show(const std::shared_ptr<UIViewController>& picker) {
        host->present(picker, false);
        RunLoop::main().runUntilIdle();
    }

    std::string folder;
    std::shared_ptr<UIViewController> host;
    std::shared_ptr<UIWindow> window;
};

// Keeps every pick in order. It leaves the cancel method alone, so cancelling shows the delegate's
// default behaviour.
struct ImageRecorder : UIImagePickerControllerDelegate {
    std::vector<UIImagePickerControllerInfo> picks;
    void imagePickerController(UIImagePickerController&, const UIImagePickerControllerInfo& info) override {
        picks.push_back(info);
    }
};

// Stores one list per finish, so a cancel, which reports an empty list, can be told from no report
// at all.
struct PhotoRecorder : PHPickerViewControllerDelegate {
    std::vector<std::vector<PHPickerResult>> finishes;
    void pickerDidFinishPicking(PHPickerViewController&, const std::vector<PHPickerResult>& results) override {
        finishes.push_back(results);
    }
};

}  // namespace

TEST_F(PickerStandInTest, ImagePickerHandsBackThePictureACopyAndTheAssetWhenReadable) {
    // The second round takes away library access: the picture and its copy must still arrive, and
    // just the asset is withheld.
    for (bool readable : {true, false}) {
        PHPhotoLibrary::setAuthorizationStatusForTesting(readable ? PHAuthorizationStatus::authorized
                                                                  : PHAuthorizationStatus::denied);
        auto picker = std::make_shared<UIImagePickerController>();
        auto recorder = std::make_shared<ImageRecorder>();
        picker->delegate = recorder;
        EXPECT_FALSE(picker->pickItem(0)) << "not on screen yet";
        show(picker);
        ASSERT_EQ(picker->items().size(), 2u) << "pictures only by default";
        ASSERT_TRUE(picker->pickItem(1));
        RunLoop::main().runUntilIdle();
        ASSERT_EQ(recorder->picks.size(), 1u);
        const auto& info = recorder->picks[0];
        EXPECT_EQ(info.mediaType, "public.image");
        ASSERT_NE(info.originalImage, nullptr);
        // Index 1 is b.png, and 20 × 30 also shows that width and height are not swapped.
        EXPECT_EQ(info.originalImage->size(), (CGSize{20, 30}));
        ASSERT_TRUE(info.imageURL.has_value());
        // Compares the name of the copy's parent folder with that of the temporary folder, which
        // shows that the URL does not point into the library itself.
        EXPECT_EQ(info.imageURL->deletingLastPathComponent().lastPathComponent(),
                  UIImagePickerController::temporaryDirectory().lastPathComponent());
        EXPECT_TRUE(FileManager::defaultManager().fileExists(info.imageURL->path()));
        EXPECT_EQ(info.phAsset != nullptr, readable);
        picker->dismiss(false);
        RunLoop::main().runUntilIdle();
    }
}

// Wide and tall pictures alike fill a square cell and stay inside it.
TEST_F(PickerStandInTest, ImagePickerGridShowsSquareThumbnailsInsideTheirCells) {
    auto picker = std::make_shared<UIImagePickerController>();
    show(picker);
    std::vector<std::shared_ptr<UIButton>> cells;
    // The grid is the scroll view directly under the picker's view, and its button children are
    // the cells. Other buttons, outside the scroll view, are not counted.
    for (const auto& view : picker->view()->subviews()) {
        if (!std::dynamic_pointer_cast<UIScrollView>(view)) continue;
        for (const auto& child : view->subviews())
            if (auto cell = std::dynamic_pointer_cast<UIButton>(child)) cells.push_back(cell);
    }
    ASSERT_EQ(cells.size(), 2u);
    for (const auto& cell : cells) {
        // The image view's frame is set by layout, so it has to run before the frame is compared
        // with the cell.
        cell->layoutIfNeeded();
        auto thumb = cell->currentImage();
        ASSERT_NE(thumb, nullptr);
        // The files are 30 × 20 and 20 × 30, so a square thumbnail means the longer side was
        // cropped or squeezed and the picture was not merely scaled down.
        EXPECT_EQ(thumb->size().width, thumb->size().height);
        EXPECT_LE(thumb->size().width, cell->bounds().width());
        EXPECT_TRUE(cell->bounds().contains(cell->imageView()->frame())) << "the picture overflows its cell";
    }
    picker->dismiss(false);
}

TEST_F(PickerStandInTest, ImagePickerOffersMoviesWhenAskedAndCancelClosesIt) {
    auto picker = std::make_shared<UIImagePickerController>();
    // Adding the movie type brings the third file in, so index 2 now means c.mov.
    picker->mediaTypes = {"public.image", "public.movie"};
    auto recorder = std::make_shared<ImageRecorder>();
    picker->delegate = recorder;
    show(picker);
    ASSERT_EQ(picker->items().size(), 3u);
    ASSERT_TRUE(picker->pickItem(2));
    RunLoop::main().runUntilIdle();
    ASSERT_EQ(recorder->picks.size(), 1u);
    EXPECT_EQ(recorder->picks[0].mediaType, "public.movie");
    // A movie is handed over by mediaURL, while the picture field stays null.
    EXPECT_TRUE(recorder->picks[0].mediaURL.has_value());
    EXPECT_EQ(recorder->picks[0].originalImage, nullptr);

    EXPECT_TRUE(picker->cancel());
    // The closing may be animated, and under the manual clock it finishes once time is moved on;
    // one second covers it.
    RunLoop::main().advance(1);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(host->presentedViewController(), nullptr) << "the default cancel closes the picker";
}

TEST_F(PickerStandInTest, PhotoPickerRespectsFilterLimitAndLibraryBinding) {
    // Passing the library binds the configuration to it, which is what makes the results carry
    // asset identifiers. The unbound case is tested further down.
    PHPickerConfiguration configuration(PHPhotoLibrary::shared());
    configuration.filter = PHPickerFilter::images;
    configuration.selectionLimit = 1;
    auto picker = std::make_shared<PHPickerViewController>(configuration);
    auto recorder = std::make_shared<PhotoRecorder>();
    picker->delegate = recorder;
    show(picker);
    ASSERT_EQ(picker->entries().size(), 2u);
    // Two indices against a limit of one. The pick is refused as a whole and not cut down to the
    // first item, and the delegate hears nothing: there is still a single finish after the valid
    // pick.
    EXPECT_FALSE(picker->pick({0, 1})) << "over the limit";
    // The filter leaves two entries, so 7 is out of range and must be refused rather than read.
    EXPECT_FALSE(picker->pick({7}));
    ASSERT_TRUE(picker->pick({1}));
    ASSERT_EQ(recorder->finishes.size(), 1u);
    ASSERT_EQ(recorder->finishes[0].size(), 1u);
    // Refers into the recorder's list, so it is used up before the cancel below adds another
    // finish to that list.
    const auto& result = recorder->finishes[0][0];
    ASSERT_TRUE(result.assetIdentifier.has_value());
    EXPECT_EQ(PHAsset::fetchAssets({*result.assetIdentifier}).count(), 1u);

    // The file representation is a copy that lives only while the completion runs.
    std::atomic<bool> done{false};
    std::optional<URL> seen;
    bool existedDuring = false;
    result.itemProvider->loadFileRepresentation("public.image", [&](const std::optional<URL>& url, const auto&) {
        // done is set last, so once the wait below sees it, the URL and the existence flag have
        // been written.
        seen = url;
        existedDuring = url && FileManager::defaultManager().fileExists(url->path());
        done = true;
    });
    ASSERT_TRUE(pumpRunLoopUntil([&] { return done.load(); }));
    ASSERT_TRUE(seen.has_value());
    EXPECT_TRUE(existedDuring);
    // The removal may come slightly after the completion has returned, so the test waits for the
    // file to vanish instead of checking once.
    ASSERT_TRUE(pumpRunLoopUntil([&] { return !FileManager::defaultManager().fileExists(seen->path()); }));

    // The picked item is a picture and has no movie form. The completion must still be called,
    // with no URL, or the wait below fails.
    std::atomic<bool> refused{false};
    result.itemProvider->loadFileRepresentation("public.movie", [&](const std::optional<URL>& url, const auto&) {
        refused = !url.has_value();
    });
    ASSERT_TRUE(pumpRunLoopUntil([&] { return refused.load(); }));

    // Cancelling counts as a finish with an empty list, so the delegate is called a second time.
    ASSERT_TRUE(picker->cancel());
    ASSERT_EQ(recorder->finishes.size(), 2u);
    EXPECT_TRUE(recorder->finishes[1].empty());
}

TEST_F(PickerStandInTest, UnboundPhotoPickerGivesNoIdentifiers) {
    PHPickerConfiguration configuration;
    // Zero means no limit, so two items may be picked at once. Without a filter the movie is
    // listed too, which makes index 2 valid.
    configuration.selectionLimit = 0;
    auto picker = std::make_shared<PHPickerViewController>(configuration);
    auto recorder = std::make_shared<PhotoRecorder>();
    picker->delegate = recorder;
    show(picker);
    ASSERT_TRUE(picker->pick({0, 2}));
    ASSERT_EQ(recorder->finishes[0].size(), 2u);
    // The results arrive in full, but without a library in the configuration they do not say which
    // asset they belong to.
    EXPECT_FALSE(recorder->finishes[0][0].assetIdentifier.has_value());
}

// An edit whose rendered picture is a FIFO: the grid leaves the photo's cell grey and a tap on it
// answers at once without a picture, neither waiting for a writer.
TEST_F(PickerStandInTest, ImagePickerDoesNotWaitOnAFifoAsARenderedEdit) {
    // b.png itself stays readable, so an empty cell shows that the grid uses the edit and does not
    // fall back to the original.
    const std::string edits = folder + "/.edits/b.png";
    FileManager::defaultManager().createDirectory(edits, true);
    const std::string fifo = edits + "/rendered.jpg";
    ASSERT_TRUE(FifoInPlace::make(fifo));
    // Watches both the building of the grid and the pick, so it must live until the last check.
    // fired tells whether a wait had to be broken.
    FifoInPlace::Watchdog watchdog(fifo);

    auto picker = std::make_shared<UIImagePickerController>();
    auto recorder = std::make_shared<ImageRecorder>();
    picker->delegate = recorder;
    show(picker);
    std::vector<std::shared_ptr<UIButton>> cells;
    for (const auto& view : picker->view()->subviews())
        if (std::dynamic_pointer_cast<UIScrollView>(view))
            for (const auto& child : view->subviews())
                if (auto cell = std::dynamic_pointer_cast<UIButton>(child)) cells.push_back(cell);
    ASSERT_EQ(cells.size(), 2u);
    // One bad edit must not spoil the rest: a.png still gets its thumbnail.
    EXPECT_NE(cells[0]->currentImage(), nullptr);
    EXPECT_EQ(cells[1]->currentImage(), nullptr);
    EXPECT_FALSE(watchdog.fired()) << "the grid waited on the FIFO";

    picker->pickItem(1);
    RunLoop::main().runUntilIdle();
    EXPECT_FALSE(watchdog.fired()) << "the pick waited on the FIFO";
    // Both outcomes are allowed, no report at all or a report without a picture; the loop rejects
    // a report that carries one.
    for (const auto& info : recorder->picks) EXPECT_EQ(info.originalImage, nullptr);
    picker->dismiss(false);
}
