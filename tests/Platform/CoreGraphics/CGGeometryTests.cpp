// Rectangle helpers and affine transforms, where order and degenerate cases matter.
#include <gtest/gtest.h>

#include <cmath>

#include "Platform/CoreGraphics/CGAffineTransform.h"

// Checks rectangle and transform arithmetic on plain values, without a bitmap. Comparisons are
// exact where the inputs are whole or simple numbers and allow a tiny error where sines, cosines
// or an inverse come in.
TEST(CGGeometry, RectHelpersStandardizeAndHandleNull) {
    const CGRect flipped(10, 10, -4, -6);
    EXPECT_EQ(flipped.standardized(), CGRect(6, 4, 4, 6));
    EXPECT_EQ(flipped.minX(), 6);
    EXPECT_EQ(flipped.width(), 4);

    const CGRect a(0, 0, 10, 10);
    EXPECT_EQ(a.intersection(CGRect(5, 5, 10, 10)), CGRect(5, 5, 5, 5));
    EXPECT_TRUE(a.intersection(CGRect(20, 20, 1, 1)).isNull());
    EXPECT_TRUE(a.intersection(CGRect(20, 20, 1, 1)).isEmpty());
    EXPECT_EQ(a.unionWith(CGRect::null()), a);
    // The union runs from 0 to 21 across and from -5 to 10 down, hence the size 21 x 15.
    EXPECT_EQ(a.unionWith(CGRect(20, -5, 1, 1)), CGRect(0, -5, 21, 15));
    // Both edges move outwards: 0.5 to 1.5 becomes 0 to 2, and so does 0.2 to 1.2.
    EXPECT_EQ(CGRect(0.5, 0.2, 1, 1).integral(), CGRect(0, 0, 2, 2));
    // Taking 6 from both sides needs 12 of a width of 10, so nothing is left.
    EXPECT_TRUE(a.insetBy(6, 0).isNull());
    EXPECT_EQ(a.insetBy(2, 3), CGRect(2, 3, 6, 4));
    EXPECT_TRUE(a.contains(CGPoint{0, 0}));
    EXPECT_FALSE(a.contains(CGPoint{10, 5})) << "the far edges are outside";
}

TEST(CGGeometry, TransformsComposeInThePlatformsOrder) {
    // translatedBy/scaledBy apply the new step first, concatenating applies the argument last.
    const CGAffineTransform t = CGAffineTransform::translation(10, 0).scaledBy(2, 2);
    // Scaled first to (2, 2), then moved to (12, 2). The other order below moves to (11, 1) and
    // doubles that to (22, 2).
    EXPECT_EQ(CGPoint({1, 1}).applying(t), (CGPoint{12, 2}));
    const CGAffineTransform u = CGAffineTransform::translation(10, 0).concatenating(CGAffineTransform::scale(2, 2));
    EXPECT_EQ(CGPoint({1, 1}).applying(u), (CGPoint{22, 2}));

    const CGPoint r = CGPoint({1, 0}).applying(CGAffineTransform::rotation(M_PI / 2));
    EXPECT_NEAR(r.x, 0, 1e-12);
    EXPECT_NEAR(r.y, 1, 1e-12);

    const CGAffineTransform m{2, 1, -1, 3, 5, 7};
    // The determinant is 2 * 3 - 1 * -1 = 7, so an inverse exists: (3, 4) goes to (7, 22) and
    // back.
    const CGPoint back = CGPoint({3, 4}).applying(m).applying(m.inverted());
    EXPECT_NEAR(back.x, 3, 1e-12);
    EXPECT_NEAR(back.y, 4, 1e-12);
    const CGAffineTransform singular = CGAffineTransform::scale(0, 1);
    EXPECT_EQ(singular.inverted(), singular) << "a singular transform comes back unchanged";

    // A quarter turn sends (x, y) to (-y, x), so x runs from -4 to 0 and y from 0 to 2.
    const CGRect turned = CGRect(0, 0, 2, 4).applying(CGAffineTransform::rotation(M_PI / 2));
    EXPECT_NEAR(turned.minX(), -4, 1e-9);
    EXPECT_NEAR(turned.minY(), 0, 1e-9);
    EXPECT_NEAR(turned.width(), 4, 1e-9);
    EXPECT_NEAR(turned.height(), 2, 1e-9);
}
