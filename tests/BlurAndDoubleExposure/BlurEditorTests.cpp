// The blur editor screen around its mends: a failed or pending mask of a repicked photo, the
// refine answer of a replaced project, and modify-original after a repick.

#include <gtest/gtest.h>

#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Photos/PHPhotoLibrary.h"
#include "Platform/ProgressHUD/ProgressHUD.h"
#include "Platform/UIKit/UIAlertController.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIStoryboard.h"
#include "Platform/UIKit/UIWindow.h"
#include "Src/BlurAndDoubleExposure/BackgroundBlurEditingVC.h"
#include "tests/BlurAndDoubleExposure/EditorScreenFixture.h"

#include <cstdlib>
#include <filesystem>

namespace {

UIImageRef plain(int width, int height, std::uint8_t value) { return greyPicture(width, height, value); }

class BlurEditorTest : public EditorScreenFixture<BackgroundBlurEditingVC> {
protected:
    std::shared_ptr<BackgroundBlurEditingVC> makeScreen() override {
        auto made = UIStoryboard::make("BackgroundBlur")
                        ->instantiateViewController<BackgroundBlurEditingVC>("BackgroundBlurEditingViewController");
        made->setProjectModel(plain(60, 40, 120), plain(60, 40, 255));
        made->setInputImage(made->projectModel->originalImageModel->image, nullptr);
        return made;
    }
    std::shared_ptr<UIAlertController> alert() const {
        return std::dynamic_pointer_cast<UIAlertController>(navigation->presentedViewController());
    }
};

TEST_F(BlurEditorTest, OpensAtQuarterStrengthWithTheLabelReading25) {
    auto row = screen->sliderWithLabel.lock();
    EXPECT_EQ(row->sliderValue.lock()->text(), "25");
    EXPECT_TRUE(screen->repickerButton.lock()->isHidden());
    EXPECT_TRUE(screen->canvasView.lock()->drawingCanvas->isInitialized);
}

TEST_F(BlurEditorTest, AFailedRepickMaskDismissesTheHudAndNamesTheError) {
    auto before = screen->projectModel;
    ProgressHUD::show("Please wait\u2026", true);
    screen->applyPickedPhotoMask(plain(30, 30, 10), nullptr, nullptr, MaskGenerator::MaskGeneratorError::unsupportedImage);
    settle();
    EXPECT_FALSE(ProgressHUD::isVisible());
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), std::optional<std::string>("Unsupoorted Image"));
    EXPECT_EQ(screen->projectModel, before);
}

// The mask's answer comes on a later turn of the main queue: until then the presses are refused.
TEST_F(BlurEditorTest, WhileAMaskIsPendingRepickAndRefineAreRefused) {
    screen->generateMaskForPickedPhoto(plain(30, 30, 10), nullptr);
    EXPECT_TRUE(screen->isMaskPending());
    UIButton sender;
    screen->imageRepickPressed(sender);
    EXPECT_EQ(presented(), nullptr);
    screen->maskEditBtnPressed(sender);
    EXPECT_EQ(presented(), nullptr);
    // Once the answer is in, Refine opens its screen again.
    screen->applyPickedPhotoMask(plain(30, 30, 10), nullptr, plain(30, 30, 255), std::nullopt);
    EXPECT_FALSE(screen->isMaskPending());
    screen->maskEditBtnPressed(sender);
    EXPECT_NE(presented(), nullptr);
    settle();
}

// Leaving releases the mask generator, whose answer then never comes: the HUD goes with the screen.
TEST_F(BlurEditorTest, LeavingWhileARepickedPhotosMaskIsMadeTakesItsHudAlong) {
    navigation->setViewControllers({std::make_shared<UIViewController>(), screen}, false);
    settle();
    screen->generateMaskForPickedPhoto(plain(30, 30, 10), nullptr);
    ASSERT_TRUE(ProgressHUD::isVisible());
    // What "Discard" does, without the turns of the run loop that would let the answer in first.
    navigation->popViewController(false);
    std::weak_ptr<BackgroundBlurEditingVC> left = screen;
    screen.reset();
    EXPECT_TRUE(left.expired());
    settle();
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_FALSE(ProgressHUD::isVisible());
}

TEST_F(BlurEditorTest, ARefineAnswerAppliesOnlyToTheProjectItWasOpenedFor) {
    UIButton sender;
    screen->maskEditBtnPressed(sender);
    auto opened = screen->projectModel;
    screen->applyPickedPhotoMask(plain(50, 50, 90), nullptr, plain(50, 50, 255), std::nullopt);
    auto replaced = screen->projectModel;
    auto replacedMask = replaced->maskImageModel;
    screen->didFinishEditing(nullptr, plain(50, 50, 0));
    EXPECT_EQ(replaced->maskImageModel, replacedMask);
    EXPECT_NE(replaced, opened);

    screen->maskEditBtnPressed(sender);
    auto refined = plain(50, 50, 0);
    screen->didFinishEditing(nullptr, refined);
    EXPECT_EQ(screen->projectModel->maskImageModel->image, refined);
    EXPECT_FLOAT_EQ(screen->projectModel->blurValue, 0.25f);
}

TEST_F(BlurEditorTest, ModifyOriginalAfterARepickWithoutAnAssetSaysSoNotTheOldAsset) {
    screen->applyPickedPhotoMask(plain(50, 50, 90), nullptr, plain(50, 50, 255), std::nullopt);
    EXPECT_EQ(screen->originalPhAsset(), nullptr);
    screen->didSelectModifyOriginal();
    settle();
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), std::optional<std::string>("Cannot Modify Original!"));
}

}  // namespace

namespace {

TEST_F(BlurEditorTest, SaveAsCopyAddsTheRenderedPictureToTheLibrary) {
    const auto count = [&] {
        return std::distance(std::filesystem::directory_iterator(library), std::filesystem::directory_iterator());
    };
    EXPECT_EQ(count(), 0);
    screen->didSelectSaveAsCopy();
    for (int i = 0; i < 20 && count() == 0; ++i) settle();
    EXPECT_EQ(count(), 1);
}

}  // namespace

namespace {

// A segmentation that finds no person still answers, so no editor waits behind its spinner.
TEST(PersonMaskAnswer, NoMaskAnswersAsAnUnsupportedPicture) {
    RunLoop::main().useManualClock(true);
    auto generator = MaskGenerator::make();
    int answers = 0;
    std::optional<MaskGenerator::MaskGeneratorError> answer;
    generator->generateInvertedMask(nullptr, false, [&](UIImageRef mask, auto error) {
        ++answers;
        EXPECT_FALSE(mask);
        answer = error;
    });
    generator->sendResponse(nullptr);  // what the segmentation hands on when it found nobody
    for (int i = 0; i < 3; ++i) {
        MaskGenerator::maskGenerationQueue()->sync([] {});
        RunLoop::main().runUntilIdle();
    }
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(answer, MaskGenerator::MaskGeneratorError::unsupportedImage);
    EXPECT_FALSE(generator->isProcessing());
}

}  // namespace

namespace {

// Every way a touch on the compare button can end shows the edit again and lets touches through.
TEST_F(BlurEditorTest, CompareRestoresOnEveryWayTheTouchEnds) {
    auto compare = screen->compareButton.lock();
    auto canvas = screen->canvasView.lock();
    for (unsigned ending : {UIControlEventTouchUpInside, UIControlEventTouchUpOutside, UIControlEventTouchCancel}) {
        compare->sendActions(UIControlEventTouchDown);
        ASSERT_FALSE(canvas->compareImageView.lock()->isHidden());
        EXPECT_FALSE(canvas->isUserInteractionEnabled());
        compare->sendActions(ending);
        EXPECT_TRUE(canvas->compareImageView.lock()->isHidden()) << ending;
        EXPECT_TRUE(canvas->isUserInteractionEnabled()) << ending;
    }
    // Going to the background while holding it leaves the edit shown on return.
    compare->sendActions(UIControlEventTouchDown);
    screen->willResignActive(Notification{UIApplicationDidEnterBackgroundNotification});
    EXPECT_TRUE(canvas->compareImageView.lock()->isHidden());
}

}  // namespace
