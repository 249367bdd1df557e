// The pictures the screens ask the bundle for by name are all there: a missing one shows
// nothing (a clone marker the user cannot see) or stops an editor's opening.
#include "Platform/UIKit/UIImage.h"

#include <gtest/gtest.h>

namespace {

TEST(BundlePicturesTest, EveryPictureNamedByTheScreensIsInTheBundle) {
    for (const char* name :
         {"Classic", "Slide-back", "Texture", "Triangle", "CloneTypeCheck", "BackBG", "Eraser_active",
          "DoneAnimation__0", "DoneAnimation__00", "DoneAnimation__44", "Net_Success", "NoneIcon", "ReviewStar",
          "AppIcon", "doubleExpo_demo.jpg", "splash_first_frame.jpg", "white_image_mask.png"}) {
        EXPECT_NE(UIImage::named(name), nullptr) << name;
    }
}

}  // namespace
