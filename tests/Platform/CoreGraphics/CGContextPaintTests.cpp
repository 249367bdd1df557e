// Blend modes, global alpha, gradients, strokes, images, text and foreign pixel layouts.
#include <gtest/gtest.h>

#include "PixelProbe.h"
#include "Platform/CoreGraphics/CGFont.h"

namespace {

// One pixel: destination colour, then the source drawn with the mode.
Rgba blendOnePixel(CGColor destination, CGColor source, CGBlendMode mode) {
    auto context = makeContext(1, 1);
    context->setFillColor(destination);
    // Painted while the blend mode is still the initial one, onto an empty pixel, so the pixel
    // holds exactly the destination colour, premultiplied: half-transparent blue becomes {0, 0,
    // 128, 128}. Setting the mode earlier would blend this fill as well.
    context->fill(CGRect(0, 0, 1, 1));
    context->setBlendMode(mode);
    context->setFillColor(source);
    context->fill(CGRect(0, 0, 1, 1));
    return pixelAt(*context, 0, 0);
}

CGImageRef quadrants() {
    // 2 x 2: red, green / blue, white (rows from the top).
    const std::vector<std::uint8_t> px{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    return CGImage::create(2, 2, px);
}

}  // namespace

TEST(CGContextPaint, BlendModes) {
    // Expected values are premultiplied. Normal adds half blue to the half of red it lets through:
    // {128, 0, 128, 255}. Source-in scales opaque blue by the destination's alpha of 0.5: {0, 0,
    // 128, 128}. Screen of gray and red gives 0.5 + 1 - 0.5 = 1 in red and 0.5 in the others.
    const CGColor red{1, 0, 0, 1}, halfBlue{0, 0, 1, 0.5}, gray{0.5, 0.5, 0.5, 1};
    struct Case {
        CGBlendMode mode;
        CGColor destination, source;
        Rgba expected;
    } cases[] = {
        {CGBlendMode::normal, red, halfBlue, {128, 0, 128, 255}},
        {CGBlendMode::copy, red, halfBlue, {0, 0, 128, 128}},
        {CGBlendMode::clear, red, halfBlue, {0, 0, 0, 0}},
        {CGBlendMode::destinationOut, red, halfBlue, {128, 0, 0, 128}},
        {CGBlendMode::destinationOut, red, {0, 0, 0, 1}, {0, 0, 0, 0}},
        {CGBlendMode::destinationIn, red, halfBlue, {128, 0, 0, 128}},
        {CGBlendMode::sourceIn, {1, 0, 0, 0.5}, {0, 0, 1, 1}, {0, 0, 128, 128}},
        {CGBlendMode::multiply, gray, red, {128, 0, 0, 255}},
        {CGBlendMode::screen, gray, red, {255, 128, 128, 255}},
        {CGBlendMode::destinationOver, halfBlue, red, {128, 0, 128, 255}},
    };
    // Half of 255 is 127.5, which may round either way, hence the allowance of one level.
    for (const Case& c : cases)
        EXPECT_TRUE(near(blendOnePixel(c.destination, c.source, c.mode), c.expected, 1))
            << "mode " << static_cast<int>(c.mode);
}

TEST(CGContextPaint, DestinationOutCompositeErasesUnderTheShape) {
    // The erasing a cut-out does: a background, then a shape drawn destination-out.
    auto context = makeContext(20, 10);
    context->setFillColor({0, 1, 0, 1});
    context->fill(CGRect(0, 0, 20, 10));
    context->setBlendMode(CGBlendMode::destinationOut);
    // Set only after the background is painted, so that stays opaque. The shape then erases 1 *
    // 0.5 of it and leaves green and alpha at 255 * 0.5, about 128. Its white colour plays no
    // part.
    context->setAlpha(0.5);
    context->setFillColor({1, 1, 1, 1});
    context->fill(CGRect(0, 0, 10, 10));
    EXPECT_TRUE(near(pixelAt(*context, 5, 5), {0, 128, 0, 128}, 1)) << "global alpha halves the erasure";
    EXPECT_EQ(pixelAt(*context, 15, 5), (Rgba{0, 255, 0, 255}));
}

TEST(CGContextPaint, LinearGradientRunsBetweenItsEnds) {
    auto context = makeContext(100, 1);
    auto gradient = CGGradient::create({{0, 0, 0, 1}, {1, 1, 1, 1}});
    ASSERT_TRUE(gradient);
    context->drawLinearGradient(*gradient, {10, 0}, {90, 0}, 0);
    EXPECT_EQ(pixelAt(*context, 5, 0)[3], 0) << "nothing before the start without the option";
    EXPECT_EQ(pixelAt(*context, 95, 0)[3], 0);
    // Sampling is at pixel centres, so the ends are not exact: 10.5 is 0.5 / 80 along, a level of
    // about 2, and 89.5 is 79.5 / 80 along, about 253. The middle, 50.5, gives about 129.
    EXPECT_LE(pixelAt(*context, 10, 0)[0], 3);
    EXPECT_NEAR(pixelAt(*context, 50, 0)[0], 128, 3);
    EXPECT_GE(pixelAt(*context, 89, 0)[0], 252);

    // Drawn over the first gradient without clearing; the colours are opaque, so they replace what
    // was there.
    context->drawLinearGradient(*gradient, {10, 0}, {90, 0},
                                kCGGradientDrawsBeforeStartLocation | kCGGradientDrawsAfterEndLocation);
    EXPECT_EQ(pixelAt(*context, 5, 0), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(pixelAt(*context, 95, 0), (Rgba{255, 255, 255, 255}));

    // Uneven locations: the middle colour sits at a quarter of the way, so colorAt(0.25) must
    // return pure blue and not a mixture.
    auto ramp = CGGradient::create({{1, 0, 0, 1}, {0, 0, 1, 1}, {0, 1, 0, 1}}, {0, 0.25, 1});
    ASSERT_TRUE(ramp);
    EXPECT_DOUBLE_EQ(ramp->colorAt(0.25).blue, 1);
    EXPECT_FALSE(CGGradient::create({{1, 0, 0, 1}}, {0, 1})) << "locations must match the colours";
}

TEST(CGContextPaint, StrokeCapsJoinsAndDashes) {
    // Strokes one horizontal line from x = 10 to 50 at y = 10, with width 6, so it covers y from 7
    // to 13. The context is returned so the caller can probe the pixels, and an empty dash list
    // gives a solid line.
    auto stroke = [](CGLineCap cap, std::vector<CGFloat> dashes) {
        auto context = makeContext(60, 20);
        context->setStrokeColor({1, 1, 1, 1});
        context->setLineWidth(6);
        context->setLineCap(cap);
        context->setLineDash(0, dashes);
        context->move({10, 10});
        context->addLine({50, 10});
        context->strokePath();
        return context;
    };
    auto butt = stroke(CGLineCap::butt, {});
    EXPECT_EQ(pixelAt(*butt, 30, 10)[3], 255);
    EXPECT_EQ(pixelAt(*butt, 30, 6)[3], 0) << "half the width on each side";
    EXPECT_EQ(pixelAt(*butt, 52, 10)[3], 0);
    // A square cap adds half the width, so the line ends at 53 and covers pixel 52 completely; the
    // butt line stops at 50.
    EXPECT_EQ(pixelAt(*stroke(CGLineCap::square, {}), 52, 10)[3], 255);
    // The round cap has radius 3 about (50, 10). The farthest corner of this pixel, (52, 11), is
    // about 2.24 away, so the pixel is fully covered.
    EXPECT_EQ(pixelAt(*stroke(CGLineCap::round, {}), 51, 9)[3], 255);
    // With phase 0 the pattern starts at the line's own start: drawn from 10 to 20, open to 30,
    // drawn again to 40.
    auto dashed = stroke(CGLineCap::butt, {10, 10});
    EXPECT_EQ(pixelAt(*dashed, 15, 10)[3], 255);
    EXPECT_EQ(pixelAt(*dashed, 25, 10)[3], 0);
    EXPECT_EQ(pixelAt(*dashed, 35, 10)[3], 255);

    // A right-angle corner: the miter join fills the outer corner, the bevel cuts it.
    for (const auto join : {CGLineJoin::miter, CGLineJoin::bevel}) {
        auto context = makeContext(40, 40);
        context->setLineWidth(8);
        context->setLineJoin(join);
        context->move({10, 10});
        context->addLine({30, 10});
        context->addLine({30, 30});
        context->strokePath();
        // The miter's tip is at (34, 6), and this pixel spans x 33 to 34 and y 6 to 7, right in
        // that tip. The bevel runs from (30, 6) to (34, 10) and leaves the whole pixel outside.
        EXPECT_EQ(pixelAt(*context, 33, 40 - 7)[3], join == CGLineJoin::miter ? 255 : 0);
        EXPECT_EQ(pixelAt(*context, 20, 40 - 11)[3], 255);
    }
}

TEST(CGContextPaint, ImagesAreStretchedUprightWithTheChosenInterpolation) {
    auto context = makeContext(20, 20);
    // Without interpolation each source pixel becomes a solid 10 x 10 block, so the exact colours
    // can be compared.
    context->setInterpolationQuality(CGInterpolationQuality::none);
    context->draw(quadrants(), CGRect(0, 0, 20, 20));
    EXPECT_EQ(pixelAt(*context, 2, 2), (Rgba{255, 0, 0, 255})) << "the image's top row stays on top";
    EXPECT_EQ(pixelAt(*context, 17, 2), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(pixelAt(*context, 2, 17), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(pixelAt(*context, 17, 17), (Rgba{255, 255, 255, 255}));

    context->setInterpolationQuality(CGInterpolationQuality::high);
    context->draw(quadrants(), CGRect(0, 0, 20, 20));
    // The centre 10.5 maps to 1.05 in the picture, between the red centre at 0.5 and the green one
    // at 1.5. Linear weights give about 0.45 red and 0.55 green, well above the limit of 60.
    const Rgba middle = pixelAt(*context, 10, 2);
    EXPECT_GT(middle[0], 60);
    EXPECT_GT(middle[1], 60) << "bilinear sampling blends neighbours at the seam";

    // Shrinking a large picture averages it instead of skipping pixels.
    std::vector<std::uint8_t> stripes(64 * 64 * 4);
    // The width is even, so odd i means odd column: opaque red stripes one pixel wide between
    // clear ones. Every 16 x 16 block averages to half, while picking single pixels would give 0
    // or 255.
    for (int i = 0; i < 64 * 64; ++i) stripes[i * 4 + 3] = stripes[i * 4] = (i % 2) ? 255 : 0;
    auto small = makeContext(4, 4);
    small->draw(CGImage::create(64, 64, stripes), CGRect(0, 0, 4, 4));
    EXPECT_NEAR(pixelAt(*small, 1, 1)[3], 128, 2);
}

TEST(CGContextPaint, TextIsDrawnInTheFillColour) {
    auto font = CGFont::create("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    // Fatal on purpose, because the font is dereferenced from here on.
    ASSERT_TRUE(font);
    EXPECT_GT(font->advance("Hello", 20), 40);
    EXPECT_LT(font->advance("Hello", 20), 70);
    EXPECT_GT(font->metrics(20).ascent, 14);
    EXPECT_FALSE(CGFont::create("/nonexistent.ttf"));

    auto context = makeContext(80, 30);
    // Text stands upright in a y-down space, as in UIKit contexts.
    context->translateBy(0, 30);
    context->scaleBy(1, -1);
    context->setFillColor({1, 0, 0, 1});
    // The y value is the baseline. In this flipped space row numbers equal user y, so the letters
    // stand above row 22.
    context->drawText("HHHH", {2, 22}, *font, 20);
    int inked = 0, below = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 80; ++x) {
            const Rgba p = pixelAt(*context, x, y);
            // Only pixels more than half covered count as ink, which leaves out the faint edges of
            // the letters.
            if (p[3] > 128) {
                ++inked;
                EXPECT_EQ(p[1], 0);
                // Row 23 is not counted, which leaves a little room under the baseline for
                // rounding.
                if (y > 23) ++below;
            }
        }
    EXPECT_GT(inked, 100);
    EXPECT_EQ(below, 0) << "'H' has no descender";
}

TEST(CGContextPaint, ForeignLayoutsAreReadAndWrittenInPlace) {
    // 32-bit little-endian, premultiplied alpha first: bytes B, G, R, A.
    std::vector<std::uint8_t> bgra(4 * 4 * 4, 0);
    bgra[0] = 255;  // a blue pixel already there, opaque
    bgra[3] = 255;
    // The context works on the caller's array, 16 bytes to a row, so the array must outlive it and
    // both sides see the same pixels.
    auto context = CGContext::create(bgra.data(), 4, 4, 8, 16,
                                     kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
    ASSERT_TRUE(context);
    context->setFillColor({1, 0, 0, 1});
    context->fill(CGRect(2, 0, 2, 4));
    // Bytes 8 to 11 are the third pixel of the first row. Opaque red has its 255 in the third byte
    // because blue comes first.
    EXPECT_EQ((Rgba{bgra[8], bgra[9], bgra[10], bgra[11]}), (Rgba{0, 0, 255, 255}));
    const CGImageRef image = context->makeImage();
    EXPECT_EQ(pixelAt(*image, 0, 0), (Rgba{0, 0, 255, 255})) << "the existing bytes were read";

    // Straight (not premultiplied) alpha first, as a resampler's buffer: A, R, G, B.
    std::vector<std::uint8_t> argb{128, 255, 0, 0};
    auto fromArgb = CGImage::create(1, 1, 8, 32, 4, kCGImageAlphaFirst, argb.data());
    ASSERT_TRUE(fromArgb);
    // Reading premultiplies: red 255 * 128 / 255 = 128. Copying out divides again, 128 * 255 / 128
    // = 255, so the bytes come back unchanged.
    EXPECT_EQ(pixelAt(*fromArgb, 0, 0), (Rgba{128, 0, 0, 128}));
    std::vector<std::uint8_t> back(4);
    ASSERT_TRUE(fromArgb->copyPixels(back.data(), 4, kCGImageAlphaFirst));
    EXPECT_EQ(back, argb);

    EXPECT_FALSE(CGContext::create(nullptr, 0, 4, 8, 0, kCGImageAlphaPremultipliedLast));
    EXPECT_FALSE(CGContext::create(nullptr, 4, 4, 16, 0, kCGImageAlphaPremultipliedLast));
    // Four pixels of four bytes need 16 bytes per row, and only 8 are given.
    EXPECT_FALSE(CGContext::create(bgra.data(), 4, 4, 8, 8, kCGImageAlphaPremultipliedLast)) << "rows too short";
    EXPECT_FALSE(quadrants()->cropping(CGRect(5, 5, 2, 2)));
    // The rectangle reaches past the 2 x 2 picture and is cut to what exists, the one white pixel
    // at the bottom right. The crop above has no overlap at all and yields no image.
    EXPECT_EQ(pixelAt(*quadrants()->cropping(CGRect(1, 1, 5, 5)), 0, 0), (Rgba{255, 255, 255, 255}));
}
