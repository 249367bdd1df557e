// The blur project and its canvas: the strength as sigma, whole-pixel sizes, clamped edges,
// the draw before layout, rebuilding for a new project and the compare picture.

#include <gtest/gtest.h>

#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/UIKit/UIImageView.h"
#include "Src/BlurAndDoubleExposure/BackgroundBlurCanvasContainerView.h"
#include "Src/Rendering/MTLTextureExtensions.h"

#include <cmath>

namespace {

// Vertical stripes of 4 pixels, person (mask black) in the middle third of the columns.
UIImageRef stripes(int width, int height) {
    // The cast comes before the multiplication, so the byte count is worked out in size_t and not
    // in int.
    std::vector<std::uint8_t> bytes(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &bytes[(std::size_t(y) * width + x) * 4];
            // Columns 0 to 3 are 20, columns 4 to 7 are 220, and so on with a period of 8. Both
            // greys cover equal widths, so a strong blur tends to their mean, 120.
            p[0] = p[1] = p[2] = (x / 4) % 2 ? 220 : 20, p[3] = 255;
        }
    return UIImage::create(CGImage::create(width, height, std::move(bytes)));
}

UIImageRef personMask(int width, int height) {
    // The fill makes everything opaque white, which is background. The loop then blackens colour
    // bytes and leaves alpha at 255. For a width of 402 the person covers columns 134 to 267.
    std::vector<std::uint8_t> bytes(std::size_t(width) * height * 4, 255);
    for (int y = 0; y < height; ++y)
        for (int x = width / 3; x < 2 * width / 3; ++x) {
            std::uint8_t* p = &bytes[(std::size_t(y) * width + x) * 4];
            p[0] = p[1] = p[2] = 0;
        }
    return UIImage::create(CGImage::create(width, height, std::move(bytes)));
}

// Red is the first of four bytes. The pictures here are grey, so it stands for green and blue too.
// Coordinates are not checked against the bitmap.
std::uint8_t redAt(const UIImage& image, int x, int y) { return image.cgImage()->row(y)[x * 4]; }

}  // namespace

TEST(BackgroundBlurProject, StartsAtQuarterStrengthAndReportsThePhotosSize) {
    // The mask is deliberately smaller than the photo, so a size taken from the mask would read 16
    // x 12.
    BackgroundBlurProjectModel model(stripes(64, 48), personMask(16, 12));
    EXPECT_FLOAT_EQ(model.blurValue, 0.25f);
    EXPECT_EQ(model.imageSize().width, 64);
    EXPECT_EQ(model.imageSize().height, 48);
    auto refined = personMask(64, 48);
    auto photo = model.originalImageModel;
    model.blurValue = 0.6f;
    // Swapping the mask is how a refined one is applied; the photo object and the chosen strength
    // must survive it.
    model.maskImageModel = std::make_shared<ImageModel>(refined);
    EXPECT_EQ(model.imageAndMask().second, refined);
    EXPECT_EQ(model.originalImageModel, photo);
    EXPECT_FLOAT_EQ(model.blurValue, 0.6f);
}

TEST(BackgroundBlurCanvas, StrengthZeroCopiesAndFullStrengthSmoothsOnlyTheBackground) {
    auto model = std::make_shared<BackgroundBlurProjectModel>(stripes(402, 90), personMask(402, 90));
    BackgroundBlurMetalCanvasView canvas(model);
    struct Case { float value; bool backgroundSmooth; int tolerance; };
    for (const Case& c : {Case{0.0f, false, 0}, Case{0.25f, true, 6}, Case{1.0f, true, 30}}) {
        // One canvas serves all three strengths, so each draw has to read the value from the model
        // afresh instead of keeping the one it was built with.
        model->blurValue = c.value;
        canvas.draw();  // not laid out: no drawable, the textures still update
        auto picture = canvas.renderedImage();
        ASSERT_TRUE(picture);
        // The background at column 100 is either the stripes or a grey between them.
        const int background = redAt(*picture, 100, 45);
        if (c.backgroundSmooth) EXPECT_NEAR(background, 120, c.tolerance) << c.value;
        else EXPECT_TRUE(background == 20 || background == 220) << c.value;
        // The person's stripes stay sharp.
        EXPECT_EQ(redAt(*picture, 200, 45), 20) << c.value;
        // 200 / 4 = 50 is even and 204 / 4 = 51 is odd, so the two columns sit in neighbouring
        // stripes inside the person. Any blur there would pull both values towards 120.
        EXPECT_EQ(redAt(*picture, 204, 45), 220) << c.value;
    }
}

TEST(BackgroundBlurCanvas, ClampedEdgesAreNotDarkened) {
    // Every byte is 200, alpha included, so a correct blur changes nothing at any strength. If
    // samples beyond the edge counted as zero, the corners, which lie outside the person, would
    // drop below 200.
    std::vector<std::uint8_t> bytes(64 * 64 * 4, 200);
    auto flat = UIImage::create(CGImage::create(64, 64, std::move(bytes)));
    auto model = std::make_shared<BackgroundBlurProjectModel>(flat, personMask(64, 64));
    model->blurValue = 1.0f;
    BackgroundBlurMetalCanvasView canvas(model);
    canvas.draw();
    auto picture = canvas.renderedImage();
    EXPECT_EQ(redAt(*picture, 0, 0), 200);
    EXPECT_EQ(redAt(*picture, 63, 63), 200);
}

TEST(BackgroundBlurCanvas, FractionalSizesAreCutToWholePixels) {
    auto photo = UIImage::create(stripes(41, 31)->cgImage(), 2.0);  // 20.5 × 15.5 points
    auto model = std::make_shared<BackgroundBlurProjectModel>(photo, personMask(41, 31));
    BackgroundBlurMetalCanvasView canvas(model);
    EXPECT_EQ(canvas.frame().size.width, 20);
    // 31 pixels at scale 2 are 15.5 points: 15 shows that the half is cut off, where rounding
    // would give 16. The textures follow the same whole size as the frame.
    EXPECT_EQ(canvas.frame().size.height, 15);
    EXPECT_EQ(canvas.blurTexture->width(), 20u);
    EXPECT_EQ(canvas.finalViewTexture->height(), 15u);
}

TEST(BackgroundBlurCanvasContainer, RebuildsOneCanvasPerProjectAndComparesWithItsPhoto) {
    auto container = std::make_shared<BackgroundBlurCanvasContainerView>(CGRect{{0, 0}, {300, 200}});
    container->projectModel = std::make_shared<BackgroundBlurProjectModel>(stripes(60, 40), personMask(60, 40));
    // Builds the first canvas, so the two projects set next each have an older canvas to replace.
    container->layoutSubviews();
    auto second = std::make_shared<BackgroundBlurProjectModel>(stripes(80, 80), personMask(80, 80));
    container->setProjectModel(std::make_shared<BackgroundBlurProjectModel>(stripes(40, 40), personMask(40, 40)));
    container->setProjectModel(second);
    int canvases = 0;
    // Counted by type, because the container may hold other views as well. A canvas left over from
    // an earlier project would make this 2 or more.
    for (const auto& child : container->containerView->subviews())
        canvases += std::dynamic_pointer_cast<BackgroundBlurMetalCanvasView>(child) != nullptr;
    EXPECT_EQ(canvases, 1);
    EXPECT_EQ(container->drawingCanvas->frame().size.width, 80);
    // The picture is fitted by the tighter side: 300 / 80 = 3.75 would overflow the height, so 200
    // / 80 = 2.5 is taken.
    EXPECT_DOUBLE_EQ(container->scrollView->zoomScale(), 2.5);  // 200 / 80
    container->showCompareImage(true);
    // Must be the photo of the last project set, not of one it replaced. Touches are off for as
    // long as the comparison shows.
    EXPECT_EQ(container->compareImageView.lock()->image(), second->originalImageModel->image);
    EXPECT_FALSE(container->isUserInteractionEnabled());
}
