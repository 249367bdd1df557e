// Paths, fill rules, anti-aliasing, clipping and the coordinate convention.
#include <gtest/gtest.h>

#include <cmath>

#include "PixelProbe.h"

namespace {

// Draws shapes into small bitmaps and reads single pixels back, or puts questions to a CGPath
// directly. User space has y up while pixelAt counts rows from the top of memory, so a point at
// height y is looked up in row height - y, written out as 40 - 26 and the like. Expected alphas
// follow from geometry: the share of the pixel covered, times 255.
constexpr double kPi = 3.14159265358979323846;

// A five-pointed star drawn as one self-overlapping stroke: the centre pentagon winds twice.
CGPath pentagram(CGPoint centre, double radius) {
    CGPath path;
    for (int i = 0; i < 5; ++i) {
        // Each step turns 144 degrees and so skips a vertex; five steps make two full turns, which
        // is why the centre winds twice. The first vertex is at -90 degrees: (100, 10) for centre
        // (100, 100) and radius 90, the tip of the arm that memory row 180 samples.
        const double angle = -kPi / 2 + i * 4 * kPi / 5;
        const CGPoint p{centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)};
        i == 0 ? path.move(p) : path.addLine(p);
    }
    // Draws the fifth edge, from the last vertex back to the first.
    path.closeSubpath();
    return path;
}

}  // namespace

TEST(CGContextFill, PentagramCentreDependsOnFillRule) {
    for (const auto rule : {CGPathFillRule::winding, CGPathFillRule::evenOdd}) {
        // Each rule gets an empty bitmap; otherwise the blue centre from the first pass would show
        // through the even-odd hole.
        auto context = makeContext(200, 200);
        context->setFillColor({0, 0, 1, 1});
        context->addPath(pentagram({100, 100}, 90));
        context->fillPath(rule);
        const Rgba blue{0, 0, 255, 255};
        const Rgba clear{0, 0, 0, 0};
        // The centre winds twice: filled under non-zero, a hole under even-odd.
        EXPECT_EQ(pixelAt(*context, 100, 100), rule == CGPathFillRule::winding ? blue : clear);
        // A point inside one arm of the star winds once: filled either way.
        EXPECT_EQ(pixelAt(*context, 100, 200 - 20), blue) << "upper arm (y up: near the top)";
        EXPECT_EQ(pixelAt(*context, 5, 5), clear);
        EXPECT_TRUE(context->isPathEmpty()) << "filling consumes the path";
    }
}

TEST(CGContextFill, EdgesAreAntialiasedByArea) {
    auto context = makeContext(20, 4);
    context->setFillColor({1, 1, 1, 1});
    context->fill(CGRect(2.5, 0, 5.25, 4));  // columns 2.5 ... 7.75
    EXPECT_EQ(pixelAt(*context, 1, 1)[3], 0);
    // Column 2 is covered from 2.5 to 3, half of 255 or about 128; column 7 from 7 to 7.75, three
    // quarters or about 191.
    EXPECT_NEAR(pixelAt(*context, 2, 1)[3], 128, 1);
    EXPECT_EQ(pixelAt(*context, 5, 1)[3], 255);
    EXPECT_NEAR(pixelAt(*context, 7, 1)[3], 191, 1);
    EXPECT_EQ(pixelAt(*context, 8, 1)[3], 0);

    context->setShouldAntialias(false);
    // Removes the partial alphas left by the first fill, so the values below come from the second
    // one alone.
    context->clear(CGRect(0, 0, 20, 4));
    // Without anti-aliasing a pixel counts by its centre: 2.5 and 7.5 lie between 2.4 and 7.75,
    // while 8.5 does not. Starting at 2.4 keeps the first centre off the edge itself.
    context->fill(CGRect(2.4, 0, 5.35, 4));
    EXPECT_EQ(pixelAt(*context, 2, 1)[3], 255) << "pixel centres inside count fully";
    EXPECT_EQ(pixelAt(*context, 7, 1)[3], 255);
    EXPECT_EQ(pixelAt(*context, 8, 1)[3], 0);
}

TEST(CGContextFill, BitmapContextsHaveTheirOriginAtTheBottomLeft) {
    auto context = makeContext(10, 10);
    context->setFillColor({1, 0, 0, 1});
    context->fill(CGRect(0, 0, 10, 2));
    EXPECT_EQ(pixelAt(*context, 5, 9)[0], 255) << "y = 0 is the last row in memory";
    EXPECT_EQ(pixelAt(*context, 5, 0)[3], 0);
    // Device y is 10 - y, so the fill from 0 to 2 covers memory rows 8 and 9.
    EXPECT_EQ(context->userToDevice().ty, 10);
}

TEST(CGContextFill, TransformsStateAndClipNest) {
    auto context = makeContext(40, 40);
    context->setFillColor({0, 1, 0, 1});
    context->saveGState();
    context->translateBy(20, 20);
    context->rotate(kPi / 4);
    context->clip(CGRect(-5, -5, 10, 10));  // a diamond around (20, 20)
    context->fill(CGRect(-100, -100, 200, 200));
    // Drops the translation, the rotation and the clip together. The green was set before the
    // save, so it is still the fill colour afterwards.
    context->restoreGState();
    // The diamond holds points whose horizontal and vertical distances from (20, 20) add up to at
    // most 5 * sqrt(2), about 7.07. The centre of pixel (20, 14) gives 0.5 + 5.5 = 6, inside; that
    // of pixel (25, 15) gives 5.5 + 4.5 = 10, outside.
    EXPECT_EQ(pixelAt(*context, 20, 20)[1], 255);
    EXPECT_EQ(pixelAt(*context, 20, 40 - 26)[1], 255) << "diamond tip reaches 7 points up";
    EXPECT_EQ(pixelAt(*context, 25, 40 - 25)[3], 0) << "corner of the square box is outside the diamond";
    // After restore the clip is gone.
    context->fill(CGRect(0, 0, 2, 2));
    EXPECT_EQ(pixelAt(*context, 0, 39)[1], 255);
}

TEST(CGContextFill, ClipToPathMasksLaterDrawing) {
    auto context = makeContext(50, 50);
    context->addEllipse(CGRect(0, 0, 50, 50));
    context->clip(CGPathFillRule::winding);
    context->setFillColor({1, 1, 1, 1});
    context->fill(CGRect(0, 0, 50, 50));
    EXPECT_EQ(pixelAt(*context, 25, 25)[3], 255);
    // This pixel's centre is about 33 from the middle of the circle, beyond its radius of 25,
    // though the filled square covers it.
    EXPECT_EQ(pixelAt(*context, 1, 1)[3], 0);
    EXPECT_EQ(pixelAt(*context, 48, 48)[3], 0);
}

TEST(CGContextFill, CurvesArcsAndRoundedRectsStayInsideTheirBounds) {
    auto context = makeContext(100, 100);
    CGPath path;
    path.addRoundedRect(CGRect(10, 10, 80, 80), 20, 20);
    EXPECT_TRUE(path.contains({50, 50}));
    // The corner's circle has its centre at (30, 30) and radius 20; (11, 11) is about 26.9 away
    // from it.
    EXPECT_FALSE(path.contains({11, 11})) << "the corner is cut";
    EXPECT_TRUE(path.contains({11, 50}));
    const CGRect box = path.boundingBoxOfPath();
    EXPECT_NEAR(box.minX(), 10, 1e-6);
    EXPECT_NEAR(box.maxY(), 90, 1e-6);

    CGPath arc;
    arc.addArc({50, 50}, 40, 0, kPi, false);  // upper half in a y-up space
    // Closing adds the chord along y = 50, so the arc encloses a half disc that contains() can
    // test.
    arc.closeSubpath();
    EXPECT_TRUE(arc.contains({50, 80}));
    EXPECT_FALSE(arc.contains({50, 20}));
    CGPath clockwise;
    // Same end angles, but the flag sends the arc through the lower half, so the point rejected
    // above is now inside.
    clockwise.addArc({50, 50}, 40, 0, kPi, true);
    clockwise.closeSubpath();
    EXPECT_TRUE(clockwise.contains({50, 20}));
}

TEST(CGContextFill, OutlandishCoordinatesAreHarmless) {
    auto context = makeContext(16, 16);
    context->setFillColor({1, 1, 1, 1});
    context->fill(CGRect(-1e300, -1e300, 2e300, 2e300));
    EXPECT_EQ(pixelAt(*context, 8, 8)[3], 255) << "a huge rectangle still covers the bitmap";
    // Empties the bitmap so that the fill above cannot satisfy the check after the stroke.
    context->clear(CGRect(0, 0, 16, 16));
    // No pixel is checked for the path with a NaN point; the test asks only that filling it
    // returns.
    context->move({NAN, 0});
    context->addLine({8, 8});
    context->addLine({0, 16});
    context->fillPath();
    // The segment is tiny, but half this width reaches far beyond the bitmap on every side, so the
    // middle pixel must be covered.
    context->setLineWidth(1e12);
    context->setLineCap(CGLineCap::round);
    context->move({4, 4});
    context->addLine({5, 5});
    context->strokePath();
    EXPECT_EQ(pixelAt(*context, 8, 8)[3], 255);
    context->scaleBy(0, 0);  // singular: nothing can be drawn
    context->fill(CGRect(0, 0, 16, 16));
    context->draw(CGImage::create(1, 1, std::vector<std::uint8_t>{1, 2, 3, 4}), CGRect(0, 0, 4, 4));
}
