/*
 * Runs the picture helpers on small, flat-coloured bitmaps and reads single pixels back, mostly on
 * either side of an edge, so that a shift of one pixel shows. Pictures are made by solid and
 * halfShape, passed through one operation and inspected with pixelAt. The fixture resets the
 * screen's scale before each test and collects log lines, which the file test counts to tell
 * reported failures from silent ones. After each test it also checks that the drawing context
 * stack is empty.
 */
#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Log.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIGraphics.h"
#include "Platform/UIKit/UIScreen.h"
#include "Src/Extensions/UIImageExtensions.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using Pixel = std::array<int, 4>;

// Reads four bytes per pixel in red, green, blue, alpha order. The coordinates are bitmap pixels,
// not points, and are not checked, so they must lie inside the picture.
Pixel pixelAt(const UIImageRef& image, int x, int y) {
    const std::uint8_t* p = image->cgImage()->row(y) + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

UIImageRef solid(const UIColorRef& color, CGSize size) { return makeImage(color, size); }

// Opaque red on the left half, transparent on the right.
UIImageRef halfShape(CGSize size) {
    // Not opaque, so the half that is never filled keeps alpha 0; scale 1 makes points and pixels
    // the same whatever the screen's scale.
    UIGraphicsBeginImageContextWithOptions(size, false, 1);
    UIColor::red()->setFill();
    UIGraphicsGetCurrentContext()->fill(CGRect{{0, 0}, {size.width / 2, size.height}});
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

class PictureExtensionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The scale belongs to the shared screen and one test sets it to 3, so each test starts
        // from the default.
        UIScreen::main()->reset();
        Log::setObserver([this](const std::string& line) { lines.push_back(line); });
    }
    void TearDown() override {
        // The observer captures this fixture and must be gone before the fixture is destroyed.
        Log::setObserver(nullptr);
        // No operation may leave an image context open.
        EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
    }
    std::vector<std::string> lines;
};

TEST_F(PictureExtensionsTest, ScaledToFitMakesTheLongerSideMeetTheSize) {
    struct Case {
        CGSize input, target, expected;
    };
    // One factor serves both sides, so the proportions stay: 400 x 300 into 100 x 1000 scales by
    // 100 / 400 = 0.25 to 100 x 75. Smaller pictures grow too, as 1000 x 500 doubles to 2048 x
    // 1024 with a factor of 2.048.
    const std::vector<Case> cases{
        {{4000, 3000}, {2048, 2048}, {2048, 1536}}, {{1500, 3000}, {2048, 2048}, {1024, 2048}},
        {{3000, 3000}, {2048, 2048}, {2048, 2048}}, {{1000, 500}, {2048, 2048}, {2048, 1024}},
        {{400, 300}, {100, 1000}, {100, 75}},       {{300, 400}, {1000, 100}, {75, 100}},
    };
    for (const auto& c : cases) {
        auto result = scaledToFit(*solid(UIColor::blue(), c.input), c.target);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->size().width, c.expected.width) << c.input.width << "x" << c.input.height;
        EXPECT_EQ(result->size().height, c.expected.height) << c.input.width << "x" << c.input.height;
        EXPECT_EQ(result->cgImage()->width(), static_cast<int>(c.expected.width));
        EXPECT_EQ(result->scale(), 1);
    }
}

TEST_F(PictureExtensionsTest, FixedOrientationKeepsUprightPicturesAndTurnsOthers) {
    auto upright = solid(UIColor::green(), {30, 40});
    // Compares references, not pixels: an upright picture must come back as the same object,
    // without a redraw.
    EXPECT_EQ(fixedOrientation(upright), upright);

    // A 4 × 2 bitmap with a red first column, shown turned right: 2 × 4 points.
    std::vector<std::uint8_t> pixels(4 * 2 * 4, 0);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            std::uint8_t* p = pixels.data() + (y * 4 + x) * 4;
            // Channel 0 is red and channel 2 blue, so column 0 is red and the other three are
            // blue.
            p[x == 0 ? 0 : 2] = 255;
            p[3] = 255;
        }
    }
    auto turned = UIImage::create(CGImage::create(4, 2, std::move(pixels)), 1, UIImageOrientation::right);
    auto fixed = fixedOrientation(turned);
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->imageOrientation(), UIImageOrientation::up);
    EXPECT_EQ(fixed->size().width, 2);
    EXPECT_EQ(fixed->size().height, 4);
    // The bitmap's first column becomes the top row.
    EXPECT_EQ(pixelAt(fixed, 0, 0), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(fixed, 1, 0), (Pixel{255, 0, 0, 255}));
    // The four columns become four rows, so the bottom row is the bitmap's last, blue column.
    EXPECT_EQ(pixelAt(fixed, 0, 3), (Pixel{0, 0, 255, 255}));
}

TEST_F(PictureExtensionsTest, MaskedCompositeCutsTheShapeOutOfTheBackground) {
    const CGSize size{8, 4};
    auto shape = halfShape(size);
    auto background = solid(UIColor::blue(), size);

    // The shape is opaque for x 0 to 3, and there the result must be clear. What remains is white
    // in mode 1, even though a blue background is passed, and the background itself in modes 0 and
    // 2.
    auto white = maskedComposite(*shape, 1, background);
    EXPECT_EQ(pixelAt(white, 1, 1), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(pixelAt(white, 6, 1), (Pixel{255, 255, 255, 255}));
    for (int mode : {0, 2}) {
        auto blue = maskedComposite(*shape, mode, background);
        EXPECT_EQ(pixelAt(blue, 1, 1), (Pixel{0, 0, 0, 0}));
        EXPECT_EQ(pixelAt(blue, 6, 1), (Pixel{0, 0, 255, 255}));
    }
}

TEST_F(PictureExtensionsTest, CroppedTakesTheRectangleAndLeavesOutsideTransparent) {
    auto picture = halfShape({100, 100});
    // Pixel (10, 10) of the result is (10, 60) of the picture, still in its red left half.
    auto lower = cropped(*picture, {{0, 50}, {100, 50}});
    EXPECT_EQ(lower->size().width, 100);
    EXPECT_EQ(lower->size().height, 50);
    EXPECT_EQ(pixelAt(lower, 10, 10), (Pixel{255, 0, 0, 255}));

    // An origin of -10 moves the picture right: column 9 of the result would be column -1 of the
    // source and stays clear, column 10 is its first.
    auto shifted = cropped(*picture, {{-10, 0}, {100, 100}});
    EXPECT_EQ(pixelAt(shifted, 9, 5)[3], 0);
    EXPECT_EQ(pixelAt(shifted, 10, 5), (Pixel{255, 0, 0, 255}));
}

TEST_F(PictureExtensionsTest, CompositesPlaceTheReceiverInTheirFixedRectangles) {
    auto clearBase = solid(UIColor::clear(), {1000, 1000});
    // The 10 x 10 picture is stretched over pixels 150 to 874 both ways, a square of 725; 149 and
    // 875 are the first pixels outside it.
    auto frame = compositeInFrameRect(*solid(UIColor::red(), {10, 10}), *clearBase);
    EXPECT_EQ(frame->size().width, 1000);
    EXPECT_EQ(pixelAt(frame, 149, 500)[3], 0);
    EXPECT_EQ(pixelAt(frame, 150, 150), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(frame, 874, 874), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(frame, 875, 500)[3], 0);

    // The green picture fills the lower half, from row 400 of 800. Row 399 is clear although the
    // base is blue, so the base gives the size but not its colour there.
    auto halves = overlaid(*solid(UIColor::green(), {10, 10}), *solid(UIColor::blue(), {1000, 800}));
    EXPECT_EQ(halves->size().height, 800);
    EXPECT_EQ(pixelAt(halves, 500, 399)[3], 0);
    EXPECT_EQ(pixelAt(halves, 500, 400), (Pixel{0, 255, 0, 255}));
}

TEST_F(PictureExtensionsTest, ScalesFollowEachOperation) {
    // Only the picture made from a colour by image follows the screen, 100 points giving 300
    // pixels; the other operations here stay at one pixel per point.
    UIScreen::main()->setScale(3);
    auto colour = image(*UIColor::red(), {100, 100});
    EXPECT_EQ(colour->cgImage()->width(), 300);
    auto wide = solid(UIColor::red(), {1000, 10});
    EXPECT_EQ(wide->cgImage()->width(), 1000);
    EXPECT_EQ(scaledToFit(*wide, {1000, 1000})->cgImage()->width(), 1000);
    EXPECT_EQ(redrawnAtSize(*wide, {1000, 20})->cgImage()->width(), 1000);
    EXPECT_EQ(makeImage(UIColor::red(), {0, 10}), nullptr);
}

TEST_F(PictureExtensionsTest, ResizeTruncatesTheSizeAndKeepsTheOrientation) {
    auto source = UIImage::create(makeImage(UIColor::clear(), {300, 200})->cgImage(), 1, UIImageOrientation::left);
    // Fractions are cut off, not rounded: 150.9 gives 150. The size applies to the stored bitmap,
    // so the left orientation does not swap width and height.
    auto resized = resizeImageUsingVImage(*source, {150.9, 100.2});
    ASSERT_NE(resized, nullptr);
    EXPECT_EQ(resized->cgImage()->width(), 150);
    EXPECT_EQ(resized->cgImage()->height(), 100);
    EXPECT_EQ(resized->imageOrientation(), UIImageOrientation::left);

    // A flat colour stays flat through the filter.
    auto flat = resizeImageUsingVImage(*solid(UIColor::make(0.2, 0.4, 0.6, 1), {64, 48}), {23, 17});
    // The expected bytes come from a one-pixel picture of the same colour, so the test does not
    // depend on how 0.2, 0.4 and 0.6 round to bytes.
    EXPECT_EQ(pixelAt(flat, 11, 8), pixelAt(solid(UIColor::make(0.2, 0.4, 0.6, 1), {1, 1}), 0, 0));
    EXPECT_EQ(resizeImageUsingVImage(*flat, {0, 5}), nullptr);
}

TEST_F(PictureExtensionsTest, FilesAreWrittenAndReadWithTheirErrorsPrinted) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    const URL folder = FileManager::defaultManager().temporaryDirectory().appendingPathComponent("pictures-" +
                                                                                                  std::to_string(::getpid()));
    auto picture = solid(UIColor::blue(), {20, 10});

    const URL nested = folder.appendingPathComponent("a/b/share.jpg");
    // Neither a nor b exists yet; by default saving creates the missing folders.
    EXPECT_EQ(saveAsJPEG(*picture, nested), std::optional<URL>(nested));
    auto loaded = loadFromFile(nested, 2);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->scale(), 2);
    // 20 pixels at scale 2 make 10 points.
    EXPECT_EQ(loaded->size().width, 10);
    EXPECT_TRUE(lines.empty());

    // With false the missing folder is not created, so the write fails and prints one line.
    EXPECT_EQ(saveAsJPEG(*picture, folder.appendingPathComponent("missing/share.jpg"), false), std::nullopt);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("-- Error: ", 0), 0u);

    EXPECT_EQ(loadFromFile(folder.appendingPathComponent("nothing.png")), nullptr);
    EXPECT_EQ(lines.size(), 2u);

    const URL text = folder.appendingPathComponent("note.txt");
    // The folder exists by now because the nested save above created it. A file that can be read
    // but not decoded gives null without a line, so the count stays at 2.
    ASSERT_TRUE(Data::fromString("not a picture").write(text));
    EXPECT_EQ(loadFromFile(text), nullptr);
    EXPECT_EQ(lines.size(), 2u);
    FileManager::defaultManager().removeItem(folder.path());
}

}  // namespace
