/*
 * Sets up a landing screen in a key window with a photo library of its own, and supplies pictures
 * and lookups to the landing tests. Time runs on a manual clock, so animations move when a test
 * advances it, mostly through settle(). Storyboard scenes of four editors are replaced by
 * StandInEditor, which lets a test see what was handed over without loading the real screens.
 */
#include "LandingTestSupport.h"

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Photos/PHPhotoLibrary.h"
#include "Platform/ProgressHUD/ProgressHUD.h"
#include "Platform/UIKit/UIAlertController.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIGraphics.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIStoryboard.h"
#include "Platform/UIKit/UIWindow.h"
#include "tests/Support/SamplePhotos.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {
// Returns the base type so that one function fits all four registrations.
std::shared_ptr<UIViewController> makeStandIn() { return std::make_shared<StandInEditor>(); }
// The comma expression runs the registrations during static initialisation and takes the closing
// true as its value; the constant exists for that effect.
const bool kStandInScenes = (UIStoryboard::registerScene("Background", "BackgroundEditingViewController", makeStandIn),
                             UIStoryboard::registerScene("Portrait", "PortraitViewController", makeStandIn),
                             UIStoryboard::registerScene("DoubleExposure", "DoubleExpoVC", makeStandIn),
                             UIStoryboard::registerScene("BackgroundBlur", "BackgroundBlurEditingViewController", makeStandIn),
                             true);
}  // namespace

void LandingTest::SetUp() {
    // Comes first, so that everything started below is already timed by the manual clock.
    RunLoop::main().useManualClock(true);
    UIApplication::resetShared();
    UserDefaults::resetForTesting();
    ProgressHUD::dismiss();
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    libraryFolder = FileManager::defaultManager().homeDirectory() + "/Pictures-" + test->test_suite_name() + "-" +
                    test->name();
    FileManager::defaultManager().createDirectory(libraryFolder, true);
    // Access is granted by default; a test about permissions overrides this before tapping a tile.
    PHPhotoLibrary::setAuthorizationStatusForTesting(PHAuthorizationStatus::authorized);
    PHPhotoLibrary::resetSharedForTesting(libraryFolder);

    landing = UIStoryboard::make("NewLanding")->instantiateViewController<NewLandingViewController>("NewLandingViewController");
    navigation = UINavigationController::make(landing);
    navigation->setNavigationBarHidden(true);
    window_ = UIWindow::make(UIApplication::shared()->connectWindowScene());
    window_->setRootViewController(navigation);
    window_->makeKeyAndVisible();
    settle();
}

void LandingTest::TearDown() {
    // Finishes pending animations and callbacks while the window still holds the screens.
    settle();
    ProgressHUD::dismiss();
    window_.reset();
    PHPhotoLibrary::setAuthorizationStatusForTesting(std::nullopt);
    // Gives up this test's folder, so the library no longer points at it afterwards.
    PHPhotoLibrary::resetSharedForTesting(std::nullopt);
}

// A finished animation can start further work, which one pass would miss. Four rounds of draining
// the queue and advancing one second cover such chains, up to four seconds on the manual clock.
void LandingTest::settle() {
    for (int i = 0; i < 4; ++i) {
        RunLoop::main().runUntilIdle();
        RunLoop::main().advance(1);
    }
}

UIImageRef LandingTest::solidImage(int width, int height) {
    // Opaque and at scale 1, so width and height are pixel counts.
    UIGraphicsBeginImageContextWithOptions(CGSize{static_cast<CGFloat>(width), static_cast<CGFloat>(height)}, true, 1);
    UIColor::make(0.2, 0.5, 0.8, 1)->setFill();
    UIGraphicsGetCurrentContext()->fill(CGRect{{0, 0}, {static_cast<CGFloat>(width), static_cast<CGFloat>(height)}});
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

std::string LandingTest::addLibraryPicture(int width, int height, const std::string& name) {
    const std::string path = libraryFolder + "/" + name + ".png";
    solidImage(width, height)->pngData()->writeToFile(path);
    return path;
}

std::string LandingTest::addLibraryPersonPhoto(int width, int height, const std::string& name) {
    const std::string path = libraryFolder + "/" + name + ".png";
    cv::Mat bgr;
    // OpenCV writes images in BGR order; without the conversion red and blue would be swapped in
    // the file. The alpha channel is dropped as well.
    cv::cvtColor(personPhotoRGBA(width, height), bgr, cv::COLOR_RGBA2BGR);
    cv::imwrite(path, bgr);
    return path;
}

// Gives null both when nothing is presented and when it is something else. Picker and alert share
// the landing screen's one slot, so at most one of the two lookups finds something.
std::shared_ptr<UIImagePickerController> LandingTest::presentedPicker() const {
    return std::dynamic_pointer_cast<UIImagePickerController>(landing->presentedViewController());
}

std::shared_ptr<UIAlertController> LandingTest::presentedAlert() const {
    return std::dynamic_pointer_cast<UIAlertController>(landing->presentedViewController());
}

// Null while the landing screen, or a real editor, is on top of the stack.
std::shared_ptr<StandInEditor> LandingTest::pushedStandIn() const {
    return std::dynamic_pointer_cast<StandInEditor>(navigation->topViewController());
}
