/*
 * Checks the picture helpers of BackgroundEraseModel and the two alerts used around the editors.
 * The picture tests feed drawn images of known colour and size, then read back sizes and single
 * alpha values. The alert test walks through presenting, answering and settling, because what is
 * on screen changes with the animations.
 */
#include "LandingTestSupport.h"

#include "Platform/UIKit/UIAlertController.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIGraphics.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Src/BackgroundErase/BackgroundEraseModel.h"

namespace {

// White on the left half (the person), black on the right.
UIImageRef halfMask(int width, int height) {
    // Scale 1 makes points equal pixels, so the mask has exactly the size asked for.
    UIGraphicsBeginImageContextWithOptions(CGSize{CGFloat(width), CGFloat(height)}, true, 1);
    UIColor::black()->setFill();
    UIGraphicsGetCurrentContext()->fill(CGRect{{0, 0}, {CGFloat(width), CGFloat(height)}});
    UIColor::white()->setFill();
    // Painted over the black, so the order of the fills matters. With a width of 40, columns 0 to
    // 19 turn white and 20 to 39 stay black.
    UIGraphicsGetCurrentContext()->fill(CGRect{{0, 0}, {CGFloat(width) / 2, CGFloat(height)}});
    auto mask = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return mask;
}

// Steps by bytesPerRow, which may exceed width times 4. With 160 bytes per row, x 5 and y 15 give
// 15 * 160 + 5 * 4 + 3 = 2423, the fourth byte of that pixel.
std::uint8_t alphaAt(const UIImage& image, int x, int y) {
    const auto& bitmap = image.cgImage();
    return bitmap->data()[static_cast<std::size_t>(y) * bitmap->bytesPerRow() + static_cast<std::size_t>(x) * 4 + 3];
}

}  // namespace

TEST_F(LandingTest, CutOutKeepsThePersonAtTheMasksSize) {
    // Picture and mask differ in size on purpose: a result of 40 by 30 proves that the mask
    // decides it.
    auto cutout = BackgroundEraseModel::makeCutout(solidImage(80, 60), halfMask(40, 30));
    ASSERT_NE(cutout, nullptr);
    EXPECT_EQ(cutout->size(), (CGSize{40, 30}));
    // Column 5 lies in the white half and stays opaque; column 35 lies in the black half and is
    // cleared.
    EXPECT_EQ(alphaAt(*cutout, 5, 15), 255);
    EXPECT_EQ(alphaAt(*cutout, 35, 15), 0);
}

TEST_F(LandingTest, APlainPictureHasNoFace) {
    EXPECT_EQ(BackgroundEraseModel::cropFace(solidImage(64, 64)), nullptr);
    // A quarter turn swaps the sides, 40 by 20 becoming 20 by 40; the tolerance absorbs rounding.
    auto turned = BackgroundEraseModel::rotatedImage(*solidImage(40, 20), 90);
    ASSERT_NE(turned, nullptr);
    EXPECT_NEAR(turned->size().width, 20, 1e-6);
    EXPECT_NEAR(turned->size().height, 40, 1e-6);
}

TEST_F(LandingTest, FaceAlertAndDiscardQuestion) {
    presentFaceErrorAlert(*landing, std::nullopt);
    settle();
    auto alert = presentedAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->alertTitle(), "Something went wrong");
    EXPECT_EQ(alert->message(), "Please select an image with Face");
    EXPECT_EQ(alert->overrideUserInterfaceStyle(), UIUserInterfaceStyle::dark);
    alert->tapAction("Ok");
    settle();

    auto editor = std::make_shared<StandInEditor>();
    // With the editor on the navigation stack, "Discard" has to pop it, which brings the landing
    // screen back on top.
    navigation->pushViewController(editor, false);
    settle();
    presentDiscardEditsAlert(*editor);
    settle();
    auto question = std::dynamic_pointer_cast<UIAlertController>(editor->presentedViewController());
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->alertTitle(), "Discard edits");
    ASSERT_EQ(question->actions().size(), 2u);
    EXPECT_EQ(question->actions()[0]->title(), "Cancel");
    question->tapAction("Discard");
    settle();
    EXPECT_EQ(navigation->topViewController(), landing);

    // Outside a navigation controller "Discard" only closes the question.
    auto loose = std::make_shared<StandInEditor>();
    landing->present(loose, false);
    settle();
    presentDiscardEditsAlert(*loose);
    settle();
    std::dynamic_pointer_cast<UIAlertController>(loose->presentedViewController())->tapAction("Discard");
    settle();
    EXPECT_EQ(landing->presentedViewController(), loose);
}
