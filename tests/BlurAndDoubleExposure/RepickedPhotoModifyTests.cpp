// Modify-original after the blur or double-exposure screen swapped its photo for another one
// from the library: the edit goes to the photo shown or nowhere, and the permission alert comes
// only when library access was refused. Both screens run the same cases.

#include <gtest/gtest.h>

#include "Platform/Photos/PHAsset.h"
#include "Platform/Photos/PHPhotoLibrary.h"
#include "Platform/UIKit/UIAlertController.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIImagePickerController.h"
#include "Platform/UIKit/UIStoryboard.h"
#include "Src/BlurAndDoubleExposure/BackgroundBlurEditingVC.h"
#include "Src/BlurAndDoubleExposure/DoubleExpoVC.h"
#include "Src/Landing/PickerMedia.h"
#include "tests/BlurAndDoubleExposure/EditorScreenFixture.h"
#include "tests/Support/SamplePhotos.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <filesystem>

namespace {

// What differs between the two screens: how they are made and how the repick is pressed.
struct DoubleExposureScreen {
    using Screen = DoubleExpoVC;
    // The two grey pictures have the same 60 by 40 size as `opened`, the photo this suite passes
    // in. The caller still has to set the input image.
    static std::shared_ptr<Screen> make(const UIImageRef& photo) {
        auto made = UIStoryboard::make("DoubleExposure")->instantiateViewController<DoubleExpoVC>("DoubleExpoVC");
        made->setProjectModel(photo, greyPicture(60, 40, 255), greyPicture(60, 40, 200));
        return made;
    }
    // Calls the handler directly with a throwaway button, so no touch has to find the real one.
    static void pressRepick(Screen& screen) {
        UIButton sender;
        screen.changeOriginalImageButtonPressed(sender);
    }
    // What the picker hands back after the change-photo button.
    static void deliverPick(Screen& screen, const std::shared_ptr<PickerMedia>& media) {
        // This path goes round both the button handler and the picker, so the mode that makes the
        // original image the one to replace is set by hand.
        screen.pickerShouldReplace = DoubleExpoVC::ReplaceMode::originalImage;
        screen.didFinishPickingWithMedia({media});
    }
};

// Offers the same names as DoubleExposureScreen: Screen, make, pressRepick and deliverPick. The
// typed tests reach them only through the type parameter, so a changed signature has to change in
// both structs.
struct BlurScreen {
    using Screen = BackgroundBlurEditingVC;
    static std::shared_ptr<Screen> make(const UIImageRef& photo) {
        auto made = UIStoryboard::make("BackgroundBlur")
                        ->instantiateViewController<BackgroundBlurEditingVC>("BackgroundBlurEditingViewController");
        made->setProjectModel(photo, greyPicture(60, 40, 255));
        return made;
    }
    static void pressRepick(Screen& screen) {
        UIButton sender;
        screen.imageRepickPressed(sender);
    }
    // Unlike the double-exposure screen, this one needs no replace mode before the media is handed
    // over.
    static void deliverPick(Screen& screen, const std::shared_ptr<PickerMedia>& media) {
        screen.didFinishPickingWithMedia({media});
    }
};

// The base class depends on Kind, so inherited members are found only through `this->` or a
// qualified name; a bare `library` or `screen` would not compile here.
template <typename Kind>
class RepickedPhotoModifyTest : public EditorScreenFixture<typename Kind::Screen> {
protected:
    using Fixture = EditorScreenFixture<typename Kind::Screen>;

    // Runs from the base SetUp, after `library` has been set and before the window exists.
    std::shared_ptr<typename Kind::Screen> makeScreen() override {
        auto made = Kind::make(opened);
        // The screen is opened on a library photo with its asset, as the landing screen does.
        const std::string file = this->library + "/opened.png";
        // The file has to lie in the library before assetOfFile looks for it. Otherwise the lookup
        // returns null and the screen opens without an asset.
        opened->pngData()->writeToFile(file);
        made->setInputImage(opened, assetOfFile("opened.png"));
        return made;
    }
    void TearDown() override {
        // The forced status is static and would outlast the test, so it is cleared here even if a
        // test stopped halfway through its cases.
        PHPhotoLibrary::setAuthorizationStatusForTesting(std::nullopt);
        Fixture::TearDown();
    }

    // Fetches the images anew on every call, so files added during a test are found. Returns null
    // when no asset has that file name.
    static std::shared_ptr<PHAsset> assetOfFile(const std::string& name) {
        const auto assets = PHAsset::fetchAssets(PHAssetMediaType::image);
        for (const auto& asset : assets.objects())
            if (asset->fileName() == name) return asset;
        return nullptr;
    }
    bool isEdited(const std::string& name) const {
        auto asset = assetOfFile(name);
        // Fetches the asset again by its identifier, so the adjustment flag comes from a new
        // fetch. A name without an asset also gives false, so a false result alone does not prove
        // that the photo exists.
        return asset && PHAsset::fetchAssets({asset->localIdentifier()}).firstObject()->hasAdjustments();
    }
    // The person photo as a library file; its file name.
    std::string addPersonPhoto() {
        // OpenCV writes pictures in BGR order; without the conversion red and blue would be
        // swapped in the file.
        cv::Mat bgr;
        cv::cvtColor(personPhotoRGBA(240, 320), bgr, cv::COLOR_RGBA2BGR);
        cv::imwrite(this->library + "/person.png", bgr);
        return "person.png";
    }
    // Null when nothing is presented and also when the presented controller is not an alert.
    std::shared_ptr<UIAlertController> alert() const {
        return std::dynamic_pointer_cast<UIAlertController>(this->presented());
    }
    // Presses modify-original and reads what comes up. The result is nullopt when no alert
    // appears. A shown alert stays up, so a caller that goes on has to dismiss it.
    std::optional<std::string> modifyOriginalAlertTitle() {
        this->screen->didSelectModifyOriginal();
        this->settle();
        auto shown = alert();
        return shown ? shown->alertTitle() : std::nullopt;
    }

    // Initialised with the fixture object, before SetUp runs, so makeScreen can already use it.
    UIImageRef opened = greyPicture(60, 40, 120);
};

using Screens = ::testing::Types<DoubleExposureScreen, BlurScreen>;
// GoogleTest names the two suites with a slash and an index, such as RepickedPhotoModifyTest/0.
// The base fixture turns the slash into a dash, so it does not split the library's name into
// folders.
TYPED_TEST_SUITE(RepickedPhotoModifyTest, Screens);

// Takes the whole route through the real picker, so the asset has to arrive with the picked item.
TYPED_TEST(RepickedPhotoModifyTest, TheEditOfAPhotoPickedFromTheLibraryLandsOnThatPhoto) {
    const auto person = this->addPersonPhoto();
    // Kept to tell that the pick replaced the project; otherwise the later checks could pass on
    // the opened photo.
    auto before = this->screen->projectModel;
    TypeParam::pressRepick(*this->screen);
    this->settle();
    auto picker = std::dynamic_pointer_cast<UIImagePickerController>(this->presented());
    ASSERT_TRUE(picker);
    const auto& items = picker->items();
    // Starting at the size means "not found": if no file name matches, the ASSERT_LT below stops
    // the test before pickItem gets a row out of range.
    std::size_t row = items.size();
    for (std::size_t i = 0; i < items.size(); ++i)
        if (std::filesystem::path(items[i].filePath).filename() == person) row = i;
    ASSERT_LT(row, items.size());
    ASSERT_TRUE(picker->pickItem(row));
    this->settle();
    ASSERT_NE(this->screen->projectModel, before) << "the picked photo is shown";
    ASSERT_TRUE(this->screen->originalPhAsset());
    EXPECT_EQ(this->screen->originalPhAsset()->fileName(), person);

    // No alert at all is the sign of success here; the edit itself is checked below in the
    // library.
    EXPECT_EQ(this->modifyOriginalAlertTitle(), std::nullopt);
    this->settle();
    EXPECT_TRUE(this->isEdited(person));
    EXPECT_FALSE(this->isEdited("opened.png")) << "the photo no longer shown keeps its original";
}

// Hands over a picture without an identifier, so the screen shows it but has no asset to write to.
// Each authorization status then has to give its own alert title and leave the library as it was.
TYPED_TEST(RepickedPhotoModifyTest, APickedPhotoWithoutAnAssetIsNeverWrittenAndBlamesPermissionOnlyWhenRefused) {
    struct Case {
        const char* name;
        PHAuthorizationStatus status;
        const char* title;
    };
    const Case cases[] = {
        {"authorized", PHAuthorizationStatus::authorized, "Cannot Modify Original!"},
        {"limited", PHAuthorizationStatus::limited, "Cannot Modify Original!"},
        {"not asked yet", PHAuthorizationStatus::notDetermined, "Cannot Modify Original!"},
        {"denied", PHAuthorizationStatus::denied, "Permission Denied!"},
        {"restricted", PHAuthorizationStatus::restricted, "Permission Denied!"},
    };
    // A picker that knows no identifier for the photo it hands back.
    const auto person = this->addPersonPhoto();
    auto picked = UIImage::contentsOfFile(this->library + "/" + person);
    ASSERT_TRUE(picked);
    auto before = this->screen->projectModel;
    // The nullopt stands where a library identifier would go. The file does exist in the library,
    // so the final checks can tell if it was edited after all.
    TypeParam::deliverPick(*this->screen, PickerMedia::initWithImage(picked, std::nullopt));
    this->settle();
    ASSERT_NE(this->screen->projectModel, before) << "the picked photo is shown";
    // One screen serves all five cases. Each pass therefore dismisses its alert, settles and
    // clears the status; an alert left up could be read as the result of the next case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PHPhotoLibrary::setAuthorizationStatusForTesting(c.status);
        EXPECT_EQ(this->modifyOriginalAlertTitle(), std::optional<std::string>(c.title));
        if (auto shown = this->alert()) shown->dismiss(false);
        this->settle();
        PHPhotoLibrary::setAuthorizationStatusForTesting(std::nullopt);
    }
    EXPECT_FALSE(this->isEdited(person));
    EXPECT_FALSE(this->isEdited("opened.png"));
    // Looks at the folder as well as the adjustment flags, so an edit stored for some other photo
    // would show too.
    EXPECT_FALSE(std::filesystem::exists(this->library + "/.edits")) << "nothing was written";
}

}  // namespace
