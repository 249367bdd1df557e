// Layer placement matrices and the layer image model.

#include <gtest/gtest.h>

#include <cmath>

#include "RenderingTestSupport.h"
#include "Src/Rendering/ImageModel.h"
#include "Src/Rendering/TransformationModel.h"

using namespace rendertest;

namespace {

// Checks placement by comparing whole matrices or by sending one point through them, then checks
// what a layer keeps when its picture changes. A layer's thumbnail exists from construction, while
// its texture is made on first request and swapped by an update that leaves thumbnail and
// transformation alone.
void expectMatrix(const GLKMatrix4& actual, const GLKMatrix4& expected) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual.m[i], expected.m[i], 1e-5) << "element " << i;
}

}  // namespace

TEST(TransformationModel, CoverFactorFollowsTheAspects) {
    TransformationModel model;
    expectMatrix(model.matrix(1.5f, 1.5f), GLKMatrix4Identity);
    expectMatrix(model.matrix(1, 2), GLKMatrix4MakeScale(2, 1, 1));  // spans x from -2 to 2
    expectMatrix(model.matrix(2, 1), GLKMatrix4MakeScale(1, 2, 1));
}

TEST(TransformationModel, RotationKeepsPixelDistances) {
    TransformationModel model;
    model.rotation = M_PI / 2;
    // At aspect 2 one unit of x is as long as two units of y, so a quarter turn takes (1, 0) to
    // (0, 2).
    const GLKVector4 p = GLKMatrix4MultiplyVector4(model.matrix(2, 2), {1, 0, 0, 1});
    EXPECT_NEAR(p.x, 0, 1e-5);
    EXPECT_NEAR(p.y, 2, 1e-5);
}

TEST(TransformationModel, ScaleAndTranslationComeLastInCanvasAxes) {
    TransformationModel model;
    model.scale = {0.5, 0.5};
    model.translation = {0.25, -0.5};
    const GLKVector4 p = GLKMatrix4MultiplyVector4(model.matrix(1, 1), {1, 1, 0, 1});
    // Scaling first gives 1 * 0.5 + 0.25 = 0.75; translating first would give 0.625.
    EXPECT_NEAR(p.x, 0.75, 1e-6);
    EXPECT_NEAR(p.y, 0, 1e-6);
    model.reset();
    expectMatrix(model.matrix(1, 2), TransformationModel().matrix(1, 2));
}

TEST(ImageModel, ThumbnailFitsA128Square) {
    struct Case { int w, h; double tw, th; };
    // 2048 by 1536 shrinks by 16 to 128 by 96, and 64 by 32 is enlarged by 2, so small pictures
    // grow to the square as well.
    for (const Case c : {Case{2048, 1536, 128, 96}, Case{1536, 2048, 96, 128}, Case{64, 32, 128, 64}}) {
        ImageModel model(solidImage(c.w, c.h, {1, 2, 3, 255}));
        ASSERT_NE(model.thumb, nullptr);
        EXPECT_EQ(model.thumb->size().width, c.tw) << c.w << "x" << c.h;
        EXPECT_EQ(model.thumb->size().height, c.th);
        EXPECT_EQ(model.opacity, 1.0f);
        EXPECT_FLOAT_EQ(model.aspectRatio(), float(double(c.w) / c.h));
    }
}

TEST(ImageModel, TextureIsMadeOnceAndReplacedByUpdate) {
    ImageModel model(solidImage(40, 30, {255, 0, 0, 255}));
    EXPECT_EQ(model._textureMTL, nullptr);
    auto first = model.textureMTL();
    EXPECT_EQ(model.textureMTL(), first);
    auto thumb = model.thumb;
    model.transformation->rotation = 1;
    model.updateTexture(solidImage(20, 10, {0, 255, 0, 255}));
    // The variable first still holds the old texture, so the new one cannot reuse its address and
    // pass for it.
    EXPECT_NE(model.textureMTL(), first);
    EXPECT_EQ(model.textureMTL()->width(), 20u);
    EXPECT_EQ(model.thumb, thumb);
    EXPECT_EQ(model.transformation->rotation, 1);
}
