// The double-exposure screen's flows: a replaced photo without a person, and modify-original
// without an asset or after the asset was deleted.

#include <gtest/gtest.h>

#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Photos/PHAsset.h"
#include "Platform/Photos/PHChange.h"
#include "Platform/Photos/PHPhotoLibrary.h"
#include "Platform/UIKit/UIAlertController.h"
#include "Platform/UIKit/UIStoryboard.h"
#include "Src/BlurAndDoubleExposure/DoubleExpoVC.h"
#include "Src/Shell/ProgressShowViewController.h"
#include "tests/BlurAndDoubleExposure/EditorScreenFixture.h"

#include <algorithm>
#include <filesystem>

namespace {

// Drives a whole double-exposure screen through its entry points and checks which alert ends up on
// top. The fixture gets its screen from makeScreen, each test triggers one flow, lets it settle
// and then reads what is presented. Log lines are gathered for the whole test, so a presentation
// that was refused shows up as a warning line. The pictures are plain greys, so a replaced photo
// holds no person.
UIImageRef plain(int width, int height, std::uint8_t value) { return greyPicture(width, height, value); }

class DoubleExposureScreenTest : public EditorScreenFixture<DoubleExpoVC> {
protected:
    std::shared_ptr<DoubleExpoVC> makeScreen() override {
        auto made = UIStoryboard::make("DoubleExposure")->instantiateViewController<DoubleExpoVC>("DoubleExpoVC");
        made->setInputImage(photo, nullptr);
        made->setProjectModel(photo, plain(60, 40, 255), plain(60, 40, 200));
        return made;
    }
    void SetUp() override {
        // Set before the base set-up, so lines logged while the fixture prepares are kept too.
        Log::setObserver([this](const std::string& line) { lines.push_back(line); });
        EditorScreenFixture::SetUp();
    }
    void TearDown() override {
        EditorScreenFixture::TearDown();
        // The observer holds this test object, so it has to be cleared before the object goes;
        // clearing it last still catches lines from the base tear-down.
        Log::setObserver(nullptr);
    }
    bool printedStartingWith(const std::string& start) const {
        // rfind with position 0 can match only at the start of the line, so this is a prefix test.
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.rfind(start, 0) == 0; });
    }

    UIImageRef photo = plain(60, 40, 120);
    std::vector<std::string> lines;
};

// The face alert waits for the progress screen to go, or the screen could not present it.
TEST_F(DoubleExposureScreenTest, AReplacedPhotoWithoutAPersonShowsTheFaceAlertOnceTheProgressScreenHasGone) {
    // Compared by pointer further down: a refused photo must leave the very same project in place.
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
    // The cases share one screen, so their order counts: the one that hands over an asset comes
    // last, since that asset would stay for the cases after it.
    struct Case {
        bool withDeletedAsset;
        PHAuthorizationStatus status;
        std::string title;
    };
    // Without an asset the permission is blamed only when it was refused.
    for (const Case& c : {Case{false, PHAuthorizationStatus::denied, "Permission Denied!"},
                          Case{false, PHAuthorizationStatus::authorized, "Cannot Modify Original!"},
                          Case{true, PHAuthorizationStatus::authorized, "Asset Deleted!"}}) {
        SCOPED_TRACE(c.title);
        if (c.withDeletedAsset) {
            const std::string file = library + "/photo.png";
            photo->pngData()->writeToFile(file);
            auto asset = PHAsset::fetchAssets(PHAssetMediaType::image).firstObject();
            ASSERT_TRUE(asset);
            screen->setInputImage(photo, asset);
            std::filesystem::remove(file);
            // The change itself is empty, so the screen has to find out from the library that its
            // asset is gone.
            screen->photoLibraryDidChange(PHChange({}, {}));
            settle();
            EXPECT_TRUE(screen->isAssetDeleted());
        }
        PHPhotoLibrary::setAuthorizationStatusForTesting(c.status);
        screen->didSelectModifyOriginal();
        settle();
        PHPhotoLibrary::setAuthorizationStatusForTesting(std::nullopt);
        auto alert = std::dynamic_pointer_cast<UIAlertController>(presented());
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->alertTitle(), std::optional<std::string>(c.title));
        // Dismissed so that the next case cannot read this alert as its own.
        alert->dismiss(false);
        settle();
    }
    // The test removed the only file it put there, so anything left would come from a
    // modify-original that went ahead.
    EXPECT_TRUE(std::filesystem::is_empty(library)) << "nothing was written";
}

}  // namespace
