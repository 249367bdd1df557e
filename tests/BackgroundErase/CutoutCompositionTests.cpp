// The change-background screen's starting cut-out: composed, inverted, and what is left when
// no cut-out can be made.
#include "tests/BackgroundErase/EraseCanvasFixture.h"

#include "Src/BackgroundErase/BackgroundEraseModel.h"

using namespace erase_test;

namespace {

UIImageRef photo() {
    return makePicture(80, 60, [](int x, int y) { return Pixel{x * 3, y * 4, 100, 255}; });
}

// Person (white) on the left half, at half the photo's size as segmentation answers.
UIImageRef smallPersonMask() {
    return makePicture(40, 30, [](int x, int) { return x < 20 ? Pixel{255, 255, 255, 255} : Pixel{0, 0, 0, 255}; });
}

}  // namespace

TEST(CutoutComposition, CutsThePersonOutAtThePicturesSizeWithTheInvertedMask) {
    const CutoutComposition composed = BackgroundEraseModel::composeCutout(photo(), smallPersonMask());
    ASSERT_NE(composed.overlayImage, nullptr);
    ASSERT_NE(composed.maskImage, nullptr);
    EXPECT_EQ(composed.overlayImage->cgImage()->width(), 80);
    EXPECT_EQ(composed.maskImage->cgImage()->height(), 60);
    EXPECT_EQ(pixelAt(composed.overlayImage, 10, 30).a, 255);
    EXPECT_EQ(pixelAt(composed.overlayImage, 70, 30).a, 0);
    EXPECT_EQ(pixelAt(composed.maskImage, 10, 30).r, 0);    // person black
    EXPECT_EQ(pixelAt(composed.maskImage, 70, 30).r, 255);  // background white
    EXPECT_EQ(composed.previewImage, composed.overlayImage);
}

TEST(CutoutComposition, WithoutACutOutThePictureStaysWholeAndThereIsNoMask) {
    const UIImageRef picture = photo();
    for (const UIImageRef& mask : {UIImageRef(), std::make_shared<UIImage>(nullptr, 1, UIImageOrientation::up)}) {
        const CutoutComposition composed = BackgroundEraseModel::composeCutout(picture, mask);
        EXPECT_EQ(composed.overlayImage, picture);
        EXPECT_EQ(composed.maskImage, nullptr);
        EXPECT_EQ(composed.previewImage, nullptr);
    }
    EXPECT_EQ(BackgroundEraseModel::makeCutout(picture, nullptr), nullptr);
    EXPECT_EQ(BackgroundEraseModel::makeCutout(nullptr, smallPersonMask()), nullptr);
}
