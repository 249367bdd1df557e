/*
 * Checks the view helpers that round corners through the layer and the one that draws a view into
 * a picture. The rounding calls build on each other on a single view, since each changes only part
 * of the layer's state.
 */
#include "Platform/QuartzCore/CALayer.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIGraphics.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIView.h"
#include "Src/Extensions/UIImageExtensions.h"
#include "Src/Extensions/UIViewExtensions.h"

#include <gtest/gtest.h>

namespace {

TEST(ViewExtensions, RoundingSetsRadiusClippingAndCorners) {
    auto view = std::make_shared<UIView>(CGRect{{0, 0}, {50, 50}});
    roundTopCorners(*view, 8);
    roundCorners(*view, 12);
    EXPECT_TRUE(view->clipsToBounds());
    EXPECT_EQ(view->layer()->cornerRadius(), 12);
    // roundCorners leaves which corners are rounded as they were.
    EXPECT_EQ(view->layer()->maskedCorners(), unsigned(kCALayerMinXMinYCorner | kCALayerMaxXMinYCorner));
    roundBottomCorners(*view, 16);
    EXPECT_EQ(view->layer()->maskedCorners(), unsigned(kCALayerMinXMaxYCorner | kCALayerMaxXMaxYCorner));
}

TEST(ViewExtensions, SnapshotHasOnePixelPerPointAndIsUnaffectedByEarlierComposites) {
    // At scale 3 a snapshot that followed the screen would be 120 pixels wide instead of 40.
    UIScreen::main()->setScale(3);
    auto shape = makeImage(UIColor::red(), {10, 10});
    for (int i = 0; i < 5; ++i) maskedComposite(*shape, 1, nullptr);

    auto view = std::make_shared<UIView>(CGRect{{0, 0}, {40, 30}});
    view->setBackgroundColor(UIColor::blue());
    auto snapshot = snapshotImage(*view);
    EXPECT_EQ(snapshot->cgImage()->width(), 40);
    EXPECT_EQ(snapshot->cgImage()->height(), 30);
    // Reads the pixel at (20, 15), the middle of the view, where the blue background must be
    // opaque.
    const std::uint8_t* p = snapshot->cgImage()->row(15) + 20 * 4;
    EXPECT_EQ(p[2], 255);
    EXPECT_EQ(p[3], 255);
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
    // No fixture resets the shared screen here, so the scale is put back by hand.
    UIScreen::main()->reset();
}

TEST(ViewExtensionsDeathTest, SnapshotOfAnEmptyViewStops) {
    auto view = std::make_shared<UIView>(CGRect{});
    // The call runs in a child process, which must end with an error output that contains this
    // name.
    EXPECT_DEATH(snapshotImage(*view), "snapshotImage");
}

}  // namespace
