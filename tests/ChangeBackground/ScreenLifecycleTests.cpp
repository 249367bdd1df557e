// The screen's cut-out, its first background, closing and release.

#include "tests/ChangeBackground/BackgroundScreenFixture.h"

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Reachability/Reachability.h"
#include "Platform/UIKit/UIAlertController.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIWindow.h"
#include "Src/BackgroundErase/ChangeBackground/OverlayView.h"
#include "Src/Services/DataManager.h"
#include "Src/Services/RemoveBackgroundMetaDataModel.h"
#include "tests/Inference/InferenceTestSupport.h"
#include "tests/Support/LibraryChangeCheck.h"
#include "tests/Support/SamplePhotos.h"

namespace {

using ScreenLifecycleTest = BackgroundScreenFixture;

// Drives one background screen through its life and checks its state directly: the pictures it
// holds, the selected cell and who still owns it. The fixture's open() or make() puts a screen
// into the shared member screen, and the tests then call the screen's methods or change the
// application state. Work that finishes later is let through with settle() or the run loop before
// anything is expected of it. The release tests drop the strong references the fixture holds and
// watch a weak pointer, so a reference kept elsewhere shows as a failure.
TEST_F(ScreenLifecycleTest, OpensOnTheCutOutOverTheFirstBasicBackground) {
    open(portrait());
    ASSERT_TRUE(screen->currentMaskImage);
    const cv::Mat cutout = rgbaOf(*screen->overlayImage);
    EXPECT_EQ(cutout.cols, 320);
    // Takes a position as a share of the picture, so one constant fits pictures of different
    // sizes: x = 0.5 in a picture 320 wide reads column 160. A share must stay below 1, because 1
    // would index one past the last row or column.
    const auto pixel = [](const cv::Mat& picture, const cv::Point2d& share) {
        return picture.at<cv::Vec4b>(static_cast<int>(share.y * picture.rows),
                                     static_cast<int>(share.x * picture.cols));
    };
    EXPECT_EQ(pixel(cutout, PersonPhoto::crowdTopLeft)[3], 0) << "transparent around the person";
    EXPECT_EQ(pixel(cutout, PersonPhoto::face)[3], 255) << "opaque at the face";
    // The mask runs opposite to the cut-out's alpha: at the face the cut-out is 255 and the mask
    // is 0.
    EXPECT_EQ(pixel(rgbaOf(*screen->currentMaskImage), PersonPhoto::face)[0], 0) << "the kept mask is inverted";
    EXPECT_EQ(screen->previewImage, screen->overlayImage);
    EXPECT_EQ(screen->overlayView->image, screen->overlayImage);
    // Cell 2 holds the first catalogue picture; the two cells before it are not catalogue items.
    auto first = screen->displayedItem(2);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->fileUrl.lastPathComponent(), "Basic_1.jpg");
    EXPECT_EQ(screen->backgroundImage, screen->imageModelMap[first]);
    // The person layer has the size of the picture-shaped composition.
    EXPECT_EQ(screen->overlayView->bounds().size.width, screen->transparentView->bounds().size.width);
    EXPECT_EQ(screen->overlayView->bounds().size.height, screen->transparentView->bounds().size.height);
}

// The catalogue is emptied between make() and loadViewIfNeeded(), so the view loads with nothing
// to choose from. Cell 2 then has no item, and a negative index gives null as well. The selected
// index still reads (2, 0), so it does not prove that an item exists there.
TEST_F(ScreenLifecycleTest, AnEmptyCatalogueStaysOnTheTransparentBackground) {
    screen = make(portrait());
    screen->metaDataModels.clear();
    screen->showCategory("Basic");
    screen->loadViewIfNeeded();
    EXPECT_EQ(screen->displayedItem(2), nullptr);
    EXPECT_EQ(screen->displayedItem(-1), nullptr);
    EXPECT_TRUE(isBundlePicture(screen->backgroundImage, "TransparentImage"));
    EXPECT_EQ(screen->selectedIndex, IndexPath(2, 0));
}

TEST_F(ScreenLifecycleTest, AnAbsentPictureIsIgnored) {
    screen = make(nullptr);
    EXPECT_EQ(screen->originalImage, nullptr);
    EXPECT_EQ(screen->overlayImage, nullptr);
    const auto picture = portrait();
    // The real picture goes in first, so the null that follows has something to overwrite if it
    // were not ignored.
    screen->setInputImage(picture, nullptr);
    screen->setInputImage(nullptr, nullptr);
    EXPECT_EQ(screen->originalImage, picture);
}

// The order of the state changes matters: the application is active once, then in the background
// before the screen is made. Until the next activation the overlay is the untouched input picture
// and there is no mask. After it, the main run loop has to be drained before the composed cut-out
// can be read.
TEST_F(ScreenLifecycleTest, ACutOutArrivingInTheBackgroundIsComposedOnTheNextActivation) {
    UIApplication::shared()->becomeActive();
    UIApplication::shared()->enterBackground();
    const auto picture = portrait();
    screen = make(picture);
    EXPECT_EQ(screen->overlayImage, picture) << "nothing waited on the main thread";
    EXPECT_EQ(screen->currentMaskImage, nullptr);
    UIApplication::shared()->enterForeground();
    UIApplication::shared()->becomeActive();
    RunLoop::main().runUntilIdle();
    ASSERT_TRUE(screen->currentMaskImage);
    EXPECT_EQ(rgbaOf(*screen->overlayImage).at<cv::Vec4b>(5, 5)[3], 0) << "the crowd is cut away";
}

TEST_F(ScreenLifecycleTest, AClosedScreenIsReleasedAndStopsWatching) {
    open(portrait());
    // A reference of the test's own, so that the monitor can still be asked whether it runs after
    // the screen has let go of it.
    auto monitor = screen->reachability;
    ASSERT_TRUE(monitor);
    EXPECT_TRUE(monitor->isNotifierRunning());
    auto back = std::make_shared<UIControl>(CGRect{});
    screen->backButtonPressed(*back);
    settle();
    auto alert = presentedAlert();
    ASSERT_TRUE(alert);
    // Back alone does not close the screen; it presents an alert, and the close follows from its
    // Discard action.
    ASSERT_TRUE(alert->tapAction("Discard"));
    settle();
    EXPECT_FALSE(monitor->isNotifierRunning());

    EXPECT_NE(navigation->topViewController(), screen);
    // Taken before the reset: the weak pointer does not keep the screen alive, and it expires once
    // the last strong owner is gone.
    std::weak_ptr<BackgroundEditingViewController> weak = screen;
    screen.reset();
    settle();
    EXPECT_TRUE(weak.expired()) << "nothing of the catalogue, the monitor or the library keeps it";
    // The catalogue's answer for backgrounds now reaches nobody.
    DataManager::shared().fetchRemoteData(DataType::RemoveBackground);
    settle();
}

TEST_F(ScreenLifecycleTest, AnUnclosedScreenIsReleasedToo) {
    open(portrait());
    std::weak_ptr<BackgroundEditingViewController> weak = screen;
    screen.reset();
    // Here no Back has taken the screen off the navigation stack, so the window's root and the
    // navigation controller have to go too before the screen can be released.
    window->setRootViewController(nullptr);
    navigation.reset();
    settle();
    EXPECT_TRUE(weak.expired());
}

TEST_F(ScreenLifecycleTest, ChangeDetailsAreReadFromVersion15On) {
    open(plain(40, 30));
    plain(40, 30)->pngData()->writeToFile(folder + "/Library/photo.png");
    screen->originalPhAsset = PHAsset::fetchAssets(PHAssetMediaType::image).firstObject();
    ASSERT_TRUE(screen->originalPhAsset);
    expectChangeDetailsReadFromVersion15On(
        screen->originalPhAsset, screen->isAssetDeleted,
        [this](const PHChange& change) { screen->photoLibraryDidChange(change); }, [this] { settle(); }, lines);
}

}  // namespace
