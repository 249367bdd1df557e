// Pictures: orientation from EXIF, drawing with the orientation applied, encodings.
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include "Platform/UIKit/UIGraphics.h"
#include "Platform/UIKit/UIScreen.h"

namespace {

using Rgba = std::array<int, 4>;

// Reads four bytes per pixel in the order red, green, blue, alpha, so the result compares directly
// with kRed and kBlue. Nothing checks the range: x and y must lie inside the image.
Rgba pixelAt(const CGImage& image, int x, int y) {
    const std::uint8_t* p = image.row(y) + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

// The tolerance is inclusive and applies to alpha too. JPEG is lossy, so colours that went through
// it can't be compared for equality.
bool near(const Rgba& a, const Rgba& b, int tolerance) {
    for (int i = 0; i < 4; ++i)
        if (std::abs(a[i] - b[i]) > tolerance) return false;
    return true;
}

const Rgba kRed{255, 0, 0, 255};
const Rgba kBlue{0, 0, 255, 255};

// A 32 x 16 JPEG, blue with a red top-left quarter, tagged with an EXIF orientation.
Data taggedJpeg(std::uint8_t orientation) {
    // OpenCV keeps colours as blue, green, red, so (255, 0, 0) is blue here and (0, 0, 255) below
    // is red.
    cv::Mat m(16, 32, CV_8UC3, cv::Scalar(255, 0, 0));
    m(cv::Rect(0, 0, 16, 8)).setTo(cv::Scalar(0, 0, 255));
    std::vector<std::uint8_t> jpeg;
    cv::imencode(".jpg", m, jpeg, {cv::IMWRITE_JPEG_QUALITY, 100});
    const std::vector<std::uint8_t> app1{
        0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 0x2A, 0x00, 0x08, 0x00, 0x00, 0x00, 0x01, 0x00,
        0x12, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, orientation, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    // A JPEG starts with a two-byte start marker, and the segment has to follow it; at offset 0
    // the data would no longer begin as a JPEG.
    jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
    return Data(std::move(jpeg));
}

// Draws the picture at its size into a scale-1 image context, as upright-making code does.
UIImageRef redrawn(const UIImage& image) {
    // At scale 1 a point is a pixel, so a 16 x 32 point picture gives 16 x 32 pixels and the
    // probes can use point coordinates.
    UIGraphicsBeginImageContextWithOptions(image.size(), false, 1);
    image.draw(CGRect(CGPoint{}, image.size()));
    // The image has to be taken while the context is still open; ending it makes it no longer
    // current.
    UIImageRef result = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return result;
}

}  // namespace

TEST(UIImage, JpegWithOrientationSixLoadsTurnedRight) {
    const UIImageRef image = UIImage::fromData(taggedJpeg(6));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->imageOrientation(), UIImageOrientation::right);
    EXPECT_EQ(image->size(), (CGSize{16, 32})) << "points follow the orientation";
    EXPECT_EQ(image->cgImage()->width(), 32) << "pixels stay as stored";

    // Turned a quarter clockwise: the stored top-left quarter (red) goes to the top right.
    const UIImageRef upright = redrawn(*image);
    ASSERT_TRUE(upright);
    EXPECT_EQ(upright->imageOrientation(), UIImageOrientation::up);
    ASSERT_EQ(upright->cgImage()->width(), 16);
    ASSERT_EQ(upright->cgImage()->height(), 32);
    // Stored pixel (x, y) lands at (15 - y, x). The red quarter, x 0 to 15 and y 0 to 7, therefore
    // covers x 8 to 15 and y 0 to 15: (12, 4) is inside it, (4, 4) is left of it and (8, 28) below
    // it.
    EXPECT_TRUE(near(pixelAt(*upright->cgImage(), 12, 4), kRed, 12));
    EXPECT_TRUE(near(pixelAt(*upright->cgImage(), 4, 4), kBlue, 12));
    EXPECT_TRUE(near(pixelAt(*upright->cgImage(), 8, 28), kBlue, 12));

    // The encodings carry the upright picture.
    const auto png = image->pngData();
    ASSERT_TRUE(png);
    const UIImageRef reloaded = UIImage::fromData(*png);
    ASSERT_TRUE(reloaded);
    // The turn is already in the pixels, so a reload has to report up; a leftover orientation
    // would turn the picture twice.
    EXPECT_EQ(reloaded->imageOrientation(), UIImageOrientation::up);
    EXPECT_EQ(reloaded->size(), (CGSize{16, 32}));
    EXPECT_TRUE(near(pixelAt(*reloaded->cgImage(), 12, 4), kRed, 12));
}

TEST(UIImage, EveryOrientationTurnsTheTopLeftCornerWhereItBelongs) {
    // Where the stored top-left (red) quarter ends up once drawn upright (32 x 16 stored).
    struct Case {
        std::uint8_t exif;
        UIImageOrientation orientation;
        // Tags 5 to 8 swap the sides, so their probes lie in a 16 x 32 picture. For tag 3, a half
        // turn, red moves from x 0 to 15, y 0 to 7 to x 16 to 31, y 8 to 15, which holds (28, 12).
        int x, y;  // a probe in the upright picture
    } cases[] = {
        {1, UIImageOrientation::up, 4, 4},           {2, UIImageOrientation::upMirrored, 28, 4},
        {3, UIImageOrientation::down, 28, 12},       {4, UIImageOrientation::downMirrored, 4, 12},
        {5, UIImageOrientation::leftMirrored, 4, 4}, {6, UIImageOrientation::right, 12, 4},
        {7, UIImageOrientation::rightMirrored, 12, 28}, {8, UIImageOrientation::left, 4, 28},
    };
    for (const Case& c : cases) {
        const UIImageRef image = UIImage::fromData(taggedJpeg(c.exif));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->imageOrientation(), c.orientation) << "tag " << int(c.exif);
        const UIImageRef upright = redrawn(*image);
        EXPECT_TRUE(near(pixelAt(*upright->cgImage(), c.x, c.y), kRed, 12)) << "tag " << int(c.exif);
    }
}

TEST(UIImage, BadInputGivesNoPicture) {
    Data jpeg = taggedJpeg(1);
    // Half the file keeps its opening bytes, so it still looks like a JPEG at the start and has to
    // be refused for what is missing further on.
    jpeg.bytes().resize(jpeg.size() / 2);
    EXPECT_FALSE(UIImage::fromData(jpeg));
    EXPECT_FALSE(UIImage::fromData(Data::fromString("just text")));
    EXPECT_FALSE(UIImage::named("no-such-picture"));
    EXPECT_FALSE(UIImage::contentsOfFile("/nonexistent/picture.png"));
    EXPECT_FALSE(UIImage::create(nullptr));
}

TEST(UIImage, NamesWithAnExtensionFindTheScaledVariants) {
    // The bundle holds "Eraser@2x.png" only.
    const UIImageRef plain = UIImage::named("Eraser");
    const UIImageRef typed = UIImage::named("Eraser.png");
    ASSERT_TRUE(plain);
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->scale(), 2);
    EXPECT_EQ(typed->size(), plain->size());
    // The extension counts: a .jpg request must not fall back to the PNG of the same name.
    EXPECT_FALSE(UIImage::named("Eraser.jpg"));
    EXPECT_FALSE(UIImage::named("no-such-picture.png"));
}

TEST(UIImage, DestinationOutDrawingCutsAShapeOutOfABackground) {
    // Background white; the shape is opaque in its left half and clear in its right half.
    UIGraphicsBeginImageContextWithOptions({20, 10}, false, 1);
    UIColor::white()->setFill();
    UIGraphicsGetCurrentContext()->fill(CGRect(0, 0, 20, 10));
    // This picture must be a snapshot. The context is partly cleared right after, yet the white at
    // (15, 5) in the final check comes from here.
    const UIImageRef background = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsGetCurrentContext()->clear(CGRect(10, 0, 10, 10));
    const UIImageRef shape = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();

    UIGraphicsBeginImageContextWithOptions({20, 10}, false, 1);
    background->draw(CGRect(0, 0, 20, 10));
    // Destination-out keeps the destination times one minus the source's alpha; the source's
    // colour plays no part. The opaque left half leaves 0, the clear right half leaves the white
    // at 255.
    shape->draw(CGRect(0, 0, 20, 10), CGBlendMode::destinationOut, 1);
    const UIImageRef cut = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    ASSERT_TRUE(cut);
    EXPECT_EQ(pixelAt(*cut->cgImage(), 5, 5), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(pixelAt(*cut->cgImage(), 15, 5), (Rgba{255, 255, 255, 255}));
    // Both begins have had their end, so no context may be left as the current one.
    EXPECT_FALSE(UIGraphicsGetCurrentContext());
}
