// The lasso view's outline and polygons, as rendered for the mask.
#include <gtest/gtest.h>

#include "Platform/Foundation/Log.h"
#include "Src/ObjectRemoval/LassoView.h"
#include "tests/ObjectRemoval/CanvasFixture.h"

using canvas_test::pixelAt;

namespace {

// Counts pixels with any alpha above zero, however faint, so 0 means the whole picture is
// transparent.
int opaquePixels(const UIImageRef& picture) {
    int count = 0;
    const CGImage& image = *picture->cgImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += image.row(y)[x * 4 + 3] > 0;
    return count;
}

class LassoTest : public ::testing::Test {
protected:
    std::shared_ptr<LassoView> lasso = std::make_shared<LassoView>(CGRect{0, 0, 100, 80});
};

}  // namespace

TEST_F(LassoTest, OutlineFollowsTheOpenPathWithinHalfTheLineWidth) {
    lasso->setBorderLineWidth(6);
    lasso->beginLasso({10, 10});
    lasso->addLassoPoint({60, 10});
    lasso->addLassoPoint({60, 50});
    EXPECT_FALSE(lasso->selectionBorderLayer->isHidden());
    // One element from beginLasso and one from each of the two added points; nothing has closed
    // the path yet.
    EXPECT_EQ(lasso->selectionBorderLayer->path()->elements().size(), 3u);
    EXPECT_TRUE(lasso->nonInvertedMask->sublayers().empty());

    UIImageRef outline = LassoView::imageFromLayer(lasso->selectionBorderLayer);
    EXPECT_EQ(outline->size().width, 100);
    const auto onPath = pixelAt(outline, 35, 10);
    EXPECT_GT(onPath.r, 100);
    EXPECT_EQ(onPath.g, 0);
    // The outline is half opaque: 128 of 255.
    EXPECT_NEAR(onPath.a, 128, 2);
    // This point is midway between the last point (60, 50) and the first (10, 10), so a closing
    // edge would show here as well.
    EXPECT_EQ(pixelAt(outline, 35, 30).a, 0);  // the open path is not filled
    EXPECT_EQ(pixelAt(outline, 35, 15).a, 0);  // farther than 3 from the path
}

TEST_F(LassoTest, ClosedPolygonsFillWithTheWindingRuleUntilCleared) {
    lasso->beginLasso({10, 10});
    // Twice round the same square in the same direction: filled under the winding rule.
    for (int round = 0; round < 2; ++round)
        for (CGPoint p : {CGPoint{50, 10}, CGPoint{50, 50}, CGPoint{10, 50}, CGPoint{10, 10}}) lasso->addLassoPoint(p);
    // Two turns give a winding number of 2, which is filled; an even-odd rule would leave the
    // square empty.
    lasso->closeLasso();
    EXPECT_TRUE(lasso->selectionBorderLayer->isHidden());
    UIImageRef mask = lasso->getMaskImage();
    const auto inside = pixelAt(mask, 30, 30);
    // An opacity of 0.9 gives 0.9 * 255 = 229.5, hence 230 with a tolerance of 1.
    EXPECT_NEAR(inside.a, 230, 1);
    EXPECT_NEAR(inside.b, 212, 1);  // premultiplied by 0.9
    EXPECT_EQ(pixelAt(mask, 70, 30).a, 0);

    lasso->beginLasso({60, 60});
    lasso->addLassoPoint({90, 60});
    lasso->addLassoPoint({90, 75});
    lasso->closeLasso();
    mask = lasso->getMaskImage();
    // The second lasso adds to the mask: the first square must still be there beside the new
    // triangle.
    EXPECT_GT(pixelAt(mask, 30, 30).a, 0);
    EXPECT_GT(pixelAt(mask, 85, 63).a, 0);

    lasso->clearLasso();
    EXPECT_EQ(opaquePixels(lasso->getMaskImage()), 0);
}

TEST_F(LassoTest, DegenerateLassosMarkNothing) {
    lasso->addLassoPoint({5, 5});  // before any begin: no path, nothing happens
    EXPECT_FALSE(lasso->lassoPath.has_value());
    lasso->beginLasso({40, 40});
    // A lasso of a single point encloses no area, so closing it leaves the mask transparent.
    lasso->closeLasso();
    EXPECT_EQ(opaquePixels(lasso->getMaskImage()), 0);
}

TEST_F(LassoTest, WidthChangesApplyAtOnceAndLastIntoTheNextLasso) {
    lasso->beginLasso({10, 10});
    lasso->setBorderLineWidth(14);
    EXPECT_EQ(lasso->selectionBorderLayer->lineWidth, 14);
    // A new lasso must not fall back to an earlier width.
    lasso->beginLasso({20, 20});
    EXPECT_EQ(lasso->selectionBorderLayer->lineWidth, 14);
}

TEST_F(LassoTest, ALayerWithoutSizeGivesNoPictureAndALine) {
    std::vector<std::string> console;
    Log::setObserver([&](const std::string& line) { console.push_back(line); });
    EXPECT_EQ(LassoView::imageFromLayer(CALayer::layer()), nullptr);
    // The observer captures the local console by reference, so it is removed before the test
    // returns; a later log line would otherwise write to a destroyed vector.
    Log::setObserver({});
    EXPECT_EQ(console, (std::vector<std::string>{"Lasso: err, context nil (0, 0)"}));
}
