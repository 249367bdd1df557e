// Setting a frame through a transform: the frame is the transformed bounds.
#include <gtest/gtest.h>

#include "Platform/QuartzCore/CALayer.h"

TEST(LayerGeometryTest, FrameFitsTheBoundsThroughScalesAndMirrors) {
    struct Case { CGAffineTransform transform; CGSize expectedBounds; };
    // The bounds are the frame's size divided by each scale without its sign: 80 / 2 = 40 and 30 /
    // 0.5 = 60.
    const Case cases[] = {
        {CGAffineTransform::scale(-1, 1), {80, 30}},  // a mirrored label keeps its size
        {CGAffineTransform::scale(2, -0.5), {40, 60}},
        {CGAffineTransform(), {80, 30}},
    };
    for (const auto& c : cases) {
        auto layer = CALayer::layer();
        // The transform goes in before the frame, because setting the frame works out the bounds
        // through the transform in force at that moment.
        layer->setAffineTransform(c.transform);
        layer->setFrame(CGRect{{10, 20}, {80, 30}});
        EXPECT_DOUBLE_EQ(layer->bounds().size.width, c.expectedBounds.width);
        EXPECT_DOUBLE_EQ(layer->bounds().size.height, c.expectedBounds.height);
        CGRect frame = layer->frame();
        EXPECT_DOUBLE_EQ(frame.origin.x, 10);
        EXPECT_DOUBLE_EQ(frame.origin.y, 20);
        EXPECT_DOUBLE_EQ(frame.size.width, 80);
        EXPECT_DOUBLE_EQ(frame.size.height, 30);
    }
}
