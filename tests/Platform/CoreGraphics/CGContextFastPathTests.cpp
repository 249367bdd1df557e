// Rectangles, rectangle clips and source-over pictures take shorter paths than the general
// rasteriser and float compositor; each must leave the pixels the general path leaves.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "PixelProbe.h"
#include "Platform/CoreGraphics/CGCompositor.h"
#include "Platform/CoreGraphics/CGFont.h"

namespace {

// Runs each drawing twice on the same prepared canvas, once with the short paths allowed and once
// with the general path forced by a static switch, and compares the bytes channel by channel. A
// table of named cases supplies the drawings, each with the difference it may show, and render()
// gives every run a fresh canvas so that nothing carries over between the two. A second test works
// one level lower, setting the compositor's span blend against its per-pixel blend on made-up
// bytes.
constexpr int kWidth = 40, kHeight = 30;

// Colours, alpha from clear to opaque, and one pixel whose colour exceeds its alpha (bytes made
// elsewhere are not always valid premultiplied colour).
CGImageRef picture(int width, int height) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &px[(static_cast<std::size_t>(y) * width + x) * 4];
            // Every fourth diagonal is opaque and the other pixels get a scattered alpha, so
            // opaque and translucent pixels lie side by side within each row.
            const int a = (x + y) % 4 == 0 ? 255 : (x * 37 + y * 11) % 256;
            // Scaling by a / 255 keeps the colour premultiplied, never above alpha: at (2, 0)
            // alpha is 74 and red is 74 * 106 / 255 = 30.
            p[0] = static_cast<std::uint8_t>(a * ((x * 53) % 256) / 255);
            p[1] = static_cast<std::uint8_t>(a * ((y * 71) % 256) / 255);
            p[2] = static_cast<std::uint8_t>(a * (((x + y) * 29) % 256) / 255);
            p[3] = static_cast<std::uint8_t>(a);
        }
    // Pixel (1, 0) gets red 200 over alpha 100. This has to follow the loop, which would otherwise
    // write a valid colour back over it.
    px[4 * 1 + 0] = 200, px[4 * 1 + 3] = 100;
    return CGImage::create(width, height, std::move(px));
}

CGImageRef opaquePicture(int width, int height) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(width) * height * 4);
    // The modulus keeps colour at 250 or less, so it stays below the alpha of 255 and no channel
    // saturates from the start.
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = i % 4 == 3 ? 255 : static_cast<std::uint8_t>(i * 13 % 251);
    return CGImage::create(width, height, std::move(px));
}

// A destination that is neither empty nor opaque everywhere, y down like the layer tree draws.
CGContextRef canvas() {
    auto context = makeContext(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // These writes go straight to memory, first row first, so the transform set up below
            // has no effect on the pattern.
            std::uint8_t* p = context->data() + context->bytesPerRow() * y + x * 4;
            // The left half is opaque; in the right half alpha depends on the row, from 40 in row
            // 0 to 236 in row 28.
            const int a = x < kWidth / 2 ? 255 : 40 + (y * 7) % 200;
            p[0] = static_cast<std::uint8_t>(a * ((x * 9) % 256) / 255);
            p[1] = static_cast<std::uint8_t>(a / 2);
            p[2] = static_cast<std::uint8_t>(a * ((y * 13) % 256) / 255);
            p[3] = static_cast<std::uint8_t>(a);
        }
    // The order matters: the later scale acts on points first, so user y becomes 30 - y and y = 0
    // is the top row. Swapped, y would become -(y + 30) and everything would land outside the
    // bitmap.
    context->translateBy(0, kHeight);
    context->scaleBy(1, -1);
    return context;
}

// Draws a picture's rows top down into rect of the y-down space, as the layer tree does.
void drawPicture(CGContext& context, const CGImageRef& image, const CGRect& rect) {
    // Scaling comes first and the move last, so the offset is not scaled with the picture. For the
    // 12 x 9 picture in a 31.7 x 25.2 rectangle the factors are about 2.64 and 2.8, and its first
    // pixel still starts at the rectangle's corner.
    context.drawImage(image, CGAffineTransform::scale(rect.width() / image->width(), rect.height() / image->height())
                                 .concatenating(CGAffineTransform::translation(rect.minX(), rect.minY())));
}

std::vector<std::uint8_t> render(const std::function<void(CGContext&)>& draw, bool generalOnly) {
    // The switch is static, shared by all contexts, so it is set before the canvas is made and put
    // back to false after drawing; otherwise later tests would run on the general path too.
    CGContext::setGeneralPathsOnly(generalOnly);
    auto context = canvas();
    draw(*context);
    CGContext::setGeneralPathsOnly(false);
    // The bytes are copied out here because the context goes away with this scope.
    return {context->data(), context->data() + context->bytesPerRow() * kHeight};
}

}  // namespace

TEST(CGContextFastPaths, GiveThePixelsOfTheGeneralPath) {
    // The lambdas below capture these two by reference, so they must live until the last case has
    // run.
    const CGImageRef image = picture(12, 9), opaque = opaquePicture(16, 10);
    struct Case {
        std::string name;
        // Channel levels the two may differ by (rounding in fixed point instead of floats).
        int tolerance;
        // Called twice per case, so it must issue the same calls each time and keep nothing from
        // the first run.
        std::function<void(CGContext&)> draw;
    } cases[] = {
        {"opaque fill on whole pixels", 0, [](CGContext& c) {
             c.setFillColor({0.2, 0.6, 0.9, 1});
             c.fill(CGRect(3, 4, 20, 11));
         }},
        {"translucent fill with fractional edges", 0, [](CGContext& c) {
             c.setFillColor({0.9, 0.3, 0.1, 0.7});
             // The edges give partial coverage on all four sides: 0.7 in columns 2 and 32, 0.75 in
             // row 1 and 0.85 in row 21. A corner multiplies two of them, such as 0.7 * 0.75 =
             // 0.525 at the top left.
             c.fill(CGRect(2.3, 1.25, 30.4, 20.6));
             // Within one pixel, across two, and ending on a pixel's edge.
             c.fill(CGRect(5.2, 25.1, 0.3, 0.5));
             c.fill(CGRect(8.6, 25.1, 1.1, 2.7));
             c.fill(CGRect(12.4, 24.3, 2.6, 3.7));
         }},
        {"fill under global alpha, partly outside", 0, [](CGContext& c) {
             c.setAlpha(0.45);
             c.setFillColor({0.1, 0.8, 0.4, 0.9});
             // Spans x from -10.5 to 69.5 and y from 20.7 to 50.7, so three sides fall off the
             // canvas and only row 20 is partly covered, by 0.3. The two alphas multiply to 0.405.
             c.fill(CGRect(-10.5, 20.7, 80, 30));
         }},
        {"picture one to one", 0, [&](CGContext& c) { drawPicture(c, image, CGRect(7, 5, 12, 9)); }},
        {"opaque picture one to one", 0, [&](CGContext& c) { drawPicture(c, opaque, CGRect(30, 21, 16, 10)); }},
        {"picture one to one under alpha", 0, [&](CGContext& c) {
             c.setAlpha(0.6);
             // Starting at x = -3 drops the first three columns, so reading must begin at the
             // picture's fourth column and not at its first.
             drawPicture(c, image, CGRect(-3, 2, 12, 9));
         }},
        {"picture at a fractional place", 0, [&](CGContext& c) { drawPicture(c, image, CGRect(4.5, 3.25, 12, 9)); }},
        {"picture scaled up", 1, [&](CGContext& c) { drawPicture(c, image, CGRect(1.3, 0.6, 31.7, 25.2)); }},
        {"picture scaled down a little", 1, [&](CGContext& c) { drawPicture(c, opaque, CGRect(2, 3.5, 13, 8.7)); }},
        {"picture scaled up under alpha", 0, [&](CGContext& c) {
             // Same rectangle as the scaled-up case above, but the tolerance is 0 here: with
             // global alpha even a rounding difference of one level fails.
             c.setAlpha(0.7);
             drawPicture(c, image, CGRect(1.3, 0.6, 31.7, 25.2));
         }},
        {"picture scaled without interpolation", 0, [&](CGContext& c) {
             c.setInterpolationQuality(CGInterpolationQuality::none);
             // Twelve columns stretched over 29 give about 2.42 pixels each, so the repeats
             // alternate between two and three and expose any disagreement about which source
             // pixel a centre falls in.
             drawPicture(c, image, CGRect(0.5, 2, 29, 21.5));
         }},
        {"picture upright in a y-up space", 1, [&](CGContext& c) {
             // Turns the y-down canvas back to y up while zero stays at the top edge, which is why
             // the rectangle has a negative y: -27 to -9 lands on rows 9 to 26.
             c.scaleBy(1, -1);
             c.draw(image, CGRect(3, -27, 24, 18));
         }},
        {"picture in a fractional clip", 1, [&](CGContext& c) {
             // The picture reaches past this clip on every side, so the partly covered edges in
             // the result come from the clip and not from the picture.
             c.clip(CGRect(3.6, 2.3, 22.5, 17.45));
             drawPicture(c, image, CGRect(2.25, 1.75, 26, 19.5));
         }},
        {"nested rectangle clips, inside and overlapping", 0, [](CGContext& c) {
             c.clip(CGRect(1.5, 1.5, 36, 26));
             c.clip(CGRect(4.25, 3.75, 20.5, 18.3));
             c.setFillColor({1, 0, 0, 0.8});
             c.fill(CGRect(0, 0, kWidth, kHeight));
             // Only overlaps the previous clip, leaving x from 10.4 to 24.75 and y from 10.6 to
             // 22.05: two edges come from each rectangle.
             c.clip(CGRect(10.4, 10.6, 30, 30));
             c.setFillColor({0, 0, 1, 0.6});
             c.fill(CGRect(0.3, 0.3, 39, 29));
             // Lies within one row and across two columns, so its own coverage is 0.4 * 0.7 = 0.28
             // in column 12 and 0.7 * 0.7 = 0.49 in column 13.
             c.clip(CGRect(12.6, 11.2, 1.1, 0.7));
             c.fill(CGRect(0, 0, kWidth, kHeight));
         }},
        {"rectangle clip then a rounded clip", 0, [&](CGContext& c) {
             c.clip(CGRect(2.5, 2.5, 33.3, 24.1));
             CGPath rounded;
             // Lies wholly inside the rectangle clip, so the final shape is this outline, and its
             // corners cannot be described by a rectangle.
             rounded.addRoundedRect(CGRect(4, 3, 30, 22), 6, 6);
             c.addPath(rounded);
             c.clip();
             drawPicture(c, opaque, CGRect(0, 0, 32, 20));
             c.setFillColor({0.3, 0.3, 0.3, 0.5});
             c.fill(CGRect(1.5, 1.5, 38, 27));
         }},
        {"rounded clip then a rectangle clip", 0, [](CGContext& c) {
             c.addEllipse(CGRect(2, 2, 34, 25));
             c.clip();
             // The reverse order of the case above: a rectangle now narrows a clip that already
             // has a curved edge.
             c.clip(CGRect(5.5, 4.5, 20.2, 30));
             c.setFillColor({0.2, 0.9, 0.2, 1});
             c.fill(CGRect(0, 0, kWidth, kHeight));
         }},
        {"a rounded rectangle without corners clips like a rectangle", 0, [](CGContext& c) {
             CGPath outline;
             // With zero radii the outline is four straight edges, each at half a pixel, so every
             // border pixel of the clip is partly covered.
             outline.addRoundedRect(CGRect(3.5, 2.5, 20, 15), 0, 0);
             c.addPath(outline);
             c.clip();
             c.setFillColor({0.6, 0.1, 0.7, 1});
             c.fill(CGRect(0, 0, kWidth, kHeight));
         }},
        {"text and a gradient in a fractional clip", 0, [](CGContext& c) {
             c.clip(CGRect(1.7, 2.2, 33.1, 24.6));
             auto gradient = CGGradient::create({{1, 0, 0, 1}, {0, 0, 1, 0.5}});
             // The ends match the canvas width, so no option to draw beyond them is needed. Alpha
             // falls from 1 to 0.5 across it, about 0.75 in the middle.
             c.drawLinearGradient(*gradient, {0, 0}, {kWidth, 0}, 0);
             c.setFillColor({1, 1, 1, 1});
             if (auto font = CGFont::create("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")) c.drawText("Ag", {4, 20}, *font, 16);
         }},
        {"the same text again: moved by whole pixels, cut by a clip, other sizes and transforms", 1, [](CGContext& c) {
             auto font = CGFont::create("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
             if (!font) return;
             c.setFillColor({0.1, 0.2, 0.9, 0.8});
             c.drawText("Ag", {2.3, 14.6}, *font, 14);
             // Moved by exactly (3, 2) from the line above, so the fractions .3 and .6 are
             // unchanged and the glyphs have the same edge coverage. The size 12 text after it
             // keeps the fractions but has other shapes.
             c.drawText("Ag", {5.3, 16.6}, *font, 14);
             c.drawText("Ag", {20.3, 24.6}, *font, 12);
             c.saveGState();
             // Begins at 22.5, to the right of the text's origin at 20.3, so the text starts
             // outside the clip. Saving and restoring the state keeps this clip from the draws
             // that follow.
             c.clip(CGRect(22.5, 3.5, 9, 30));
             c.drawText("Ag", {20.3, 14.6}, *font, 14);
             c.restoreGState();
             // Size and fractions match the first draw again, so only the anti-aliasing setting
             // tells the two apart; smooth glyphs reused here would show as a difference.
             c.setShouldAntialias(false);
             c.drawText("Ag", {10.3, 28.6}, *font, 14);
             c.setShouldAntialias(true);
             c.translateBy(30, 5);
             c.rotate(0.4);
             c.drawText("Ag", {0, 0}, *font, 14);
         }},
        {"non-normal blend falls back", 0, [&](CGContext& c) {
             c.setBlendMode(CGBlendMode::multiply);
             drawPicture(c, image, CGRect(7.5, 5, 24, 18));
             // Destination-out uses only the source's alpha: half of what is there remains, and
             // the black has no influence.
             c.setBlendMode(CGBlendMode::destinationOut);
             c.setFillColor({0, 0, 0, 0.5});
             c.fill(CGRect(3.3, 4.4, 12, 12));
         }},
        {"rotated picture keeps the general path", 0, [&](CGContext& c) {
             // Moving before rotating turns the picture about the canvas centre, (20, 15), instead
             // of about the corner.
             c.translateBy(20, 15);
             c.rotate(0.3);
             drawPicture(c, image, CGRect(-10, -8, 20, 15));
         }},
        {"clear on fractional edges", 0, [](CGContext& c) { c.clear(CGRect(6.5, 4.2, 11, 9.9)); }},
    };
    for (const Case& c : cases) {
        const auto fast = render(c.draw, false), general = render(c.draw, true);
        int worst = 0, differing = 0;
        for (std::size_t i = 0; i < fast.size(); ++i) {
            // The bytes are promoted to int before the subtraction, so 10 - 12 gives -2 and a
            // distance of 2, not a wrapped 254.
            const int d = std::abs(fast[i] - general[i]);
            worst = std::max(worst, d);
            differing += d != 0;
        }
        // A non-fatal check, so one bad case does not hide the rest. The largest difference
        // decides; the count tells a stray pixel from a whole area.
        EXPECT_LE(worst, c.tolerance) << c.name << ": " << differing << " channels differ";
    }
}

// A span under one coverage blends pixels in pairs; it must give the bytes of the pixel-by-pixel
// blend, for transparent, opaque, translucent and invalid (colour above alpha) pixels, odd ends included.
TEST(CGCompositorSpans, GiveTheBytesOfThePerPixelBlend) {
    std::vector<std::uint8_t> source(64 * 4), under(64 * 4);
    for (int i = 0; i < 64; ++i) {
        // Clear and opaque pixels are neighbours in every group of five, so a pair can hold one of
        // each, or mix either with a translucent pixel.
        const int a = i % 5 == 0 ? 0 : i % 5 == 1 ? 255 : (i * 41) % 256;
        std::uint8_t* p = &source[i * 4];
        // Every seventh pixel has red 250 whatever its alpha: pixel 0 has it with alpha 0 and
        // pixel 7 with alpha 31. Blue does the same at every ninth pixel.
        p[0] = static_cast<std::uint8_t>(i % 7 == 0 ? 250 : a * ((i * 53) % 256) / 255);
        p[1] = static_cast<std::uint8_t>(a * ((i * 71) % 256) / 255);
        p[2] = static_cast<std::uint8_t>(i % 9 == 0 ? 255 : a * ((i * 29) % 256) / 255);
        p[3] = static_cast<std::uint8_t>(a);
        // The destination is not kept premultiplied either: pixel 1 has red 97 and alpha 24.
        for (int k = 0; k < 4; ++k) under[i * 4 + k] = static_cast<std::uint8_t>((i * 97 + k * 61) % 256);
    }
    for (unsigned coverage : {0u, 1u, 128u, 254u, 255u})
        for (int count : {1, 2, 3, 7, 64}) {
            SCOPED_TRACE("coverage " + std::to_string(coverage) + ", " + std::to_string(count) + " pixels");
            // Both copies hold all 64 pixels even for a short count, so a span that writes past
            // its end shows up in the comparison.
            std::vector<std::uint8_t> span = under, reference = under;
            // The per-pixel blend takes one float per pixel, so the single byte is spread out: 128
            // becomes 128 / 255, about 0.502, for each.
            const std::vector<float> cover(count, coverage / 255.0f);
            CGCompositor::sourceOverSpan(span.data(), source.data(), 4, coverage, count);
            CGCompositor::sourceOverBytes(reference.data(), source.data(), 4, cover.data(), count);
            EXPECT_EQ(span, reference);
        }
}
