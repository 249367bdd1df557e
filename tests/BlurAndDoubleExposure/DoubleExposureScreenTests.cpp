// The double-exposure screen's flows: a replaced photo without a person, and modify-original
// without an asset or after the asset was deleted.

#include <gtest/gtest.h>

#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Photos/PHAsset.h"
#include "Platform/Photos/PHChange.h"
#include "Platform/Photos/PHPhotoLibrary.h"
#include "Platform/UIKit/UIAlertController.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIStoryboard.h"
#include "Platform/UIKit/UIWindow.h"
#include "Src/BlurAndDoubleExposure/DoubleExpoVC.h"
#include "Src/Shell/ProgressShowViewController.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace {

UIImageRef plain(int width, int height, std::uint8_t value) {
    std::vector<std::uint8_t> bytes(std::size_t(width) * height * 4, value);
    for (std::size_t i = 3; i < bytes.size(); i += 4) bytes[i] = 255;
    return UIImage::create(CGImage::create(width, height, std::move(bytes)));
}

class DoubleExposureScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        library = std::string(std::getenv("BRELLUM_HOME")) + "/Library-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(library);
        PHPhotoLibrary::resetSharedForTesting(library);
        Log::setObserver([this](const std::string& line) { lines.push_back(line); });
        screen = UIStoryboard::make("DoubleExposure")->instantiateViewController<DoubleExpoVC>("DoubleExpoVC");
        screen->setInputImage(photo, nullptr);
        screen->setProjectModel(photo, plain(60, 40, 255), plain(60, 40, 200));
        window = UIWindow::make(UIApplication::shared()->connectWindowScene());
        navigation = UINavigationController::make(std::make_shared<UIViewController>());
        window->setRootViewController(navigation);
        navigation->pushViewController(screen, false);
        window->makeKeyAndVisible();
        settle();
        window->layoutIfNeeded();
        settle();
    }
    void TearDown() override {
        settle();
        Log::setObserver(nullptr);
        window.reset();
        navigation.reset();
        screen.reset();
        UIApplication::resetShared();
        RunLoop::main().runUntilIdle();
    }
    void settle() {
        for (int i = 0; i < 3; ++i) {
            RunLoop::main().runUntilIdle();
            RunLoop::main().advance(1.0);
        }
        RunLoop::main().runUntilIdle();
    }
    std::shared_ptr<UIViewController> presented() const {
        auto shown = screen->presentedViewController();
        return shown ? shown : navigation->presentedViewController();
    }
    bool printedStartingWith(const std::string& start) const {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.rfind(start, 0) == 0; });
    }

    UIImageRef photo = plain(60, 40, 120);
    std::string library;
    std::vector<std::string> lines;
    std::shared_ptr<DoubleExpoVC> screen;
    std::shared_ptr<UINavigationController> navigation;
    std::shared_ptr<UIWindow> window;
};

// The face alert waits for the progress screen to go, or the screen could not present it.
TEST_F(DoubleExposureScreenTest, AReplacedPhotoWithoutAPersonShowsTheFaceAlertOnceTheProgressScreenHasGone) {
    auto before = screen->projectModel;
    screen->pickerShouldReplace = DoubleExpoVC::ReplaceMode::originalImage;
    screen->replaceOriginalImage(plain(80, 50, 30), nullptr);
    ASSERT_TRUE(screen->progressShowController);
    EXPECT_EQ(presented(), screen->progressShowController);
    settle();
    auto alert = std::dynamic_pointer_cast<UIAlertController>(presented());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle(), std::optional<std::string>("No Face Detected"));
    EXPECT_FALSE(printedStartingWith("Warning: Attempt to present"));
    EXPECT_EQ(screen->projectModel, before);
    EXPECT_FALSE(screen->isMaskPending());
    EXPECT_TRUE(screen->view()->isUserInteractionEnabled());
}

TEST_F(DoubleExposureScreenTest, ModifyOriginalRefusesWithoutAnAssetAndAfterItWasDeleted) {
    struct Case {
        bool withDeletedAsset;
        std::string title;
    };
    for (const Case& c : {Case{false, "Permission Denied!"}, Case{true, "Asset Deleted!"}}) {
        SCOPED_TRACE(c.title);
        if (c.withDeletedAsset) {
            const std::string file = library + "/photo.png";
            photo->pngData()->writeToFile(file);
            auto asset = PHAsset::fetchAssets(PHAssetMediaType::image).firstObject();
            ASSERT_TRUE(asset);
            screen->setInputImage(photo, asset);
            std::filesystem::remove(file);
            screen->photoLibraryDidChange(PHChange({}, {}));
            settle();
            EXPECT_TRUE(screen->isAssetDeleted());
        }
        screen->didSelectModifyOriginal();
        settle();
        auto alert = std::dynamic_pointer_cast<UIAlertController>(presented());
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->alertTitle(), std::optional<std::string>(c.title));
        alert->dismiss(false);
        settle();
    }
    EXPECT_TRUE(std::filesystem::is_empty(library)) << "nothing was written";
}

}  // namespace
