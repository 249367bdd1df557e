// Decoding and encoding: orientation tags, alpha, and damaged data.
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include "PixelProbe.h"
#include "Platform/CoreGraphics/CGImageCodec.h"

namespace {

// Feeds the codec files made by OpenCV, so decoding is tested against bytes the codec did not
// write itself, and damages or tags those bytes where a case needs it. The usual path is to paint
// a cv::Mat in BGR order, encode it here by file extension, perhaps splice in an orientation tag,
// decode, and probe the RGBA pixels. Encoding is tested from contexts and decoded noise instead.
std::vector<std::uint8_t> encode(const cv::Mat& bgr, const std::string& extension) {
    std::vector<std::uint8_t> out;
    cv::imencode(extension, bgr, out);
    return out;
}

// An APP1 segment holding one IFD entry: Orientation (0x0112), SHORT, 1 value.
std::vector<std::uint8_t> withExifOrientation(std::vector<std::uint8_t> jpeg, std::uint8_t orientation) {
    // The length 34 counts its own two bytes but not the marker: 2 + 6 for the name + 8 for the
    // TIFF header + 2 + 12 for the entry + 4. A change to the entry list must change it too.
    const std::vector<std::uint8_t> app1{
        0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0,    // marker, length 34, "Exif\0\0"
        'I', 'I', 0x2A, 0x00, 0x08, 0x00, 0x00, 0x00,        // little-endian TIFF, IFD at 8
        0x01, 0x00,                                          // one entry
        0x12, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, orientation, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00};                             // no next IFD
    // The first two bytes of a JPEG are its start marker, so the segment goes in directly after
    // them.
    jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
    return jpeg;
}

cv::Mat halves() {
    // 32 x 16: left half red, right half blue (OpenCV's BGR order).
    cv::Mat m(16, 32, CV_8UC3, cv::Scalar(0, 0, 255));
    m(cv::Rect(16, 0, 16, 16)).setTo(cv::Scalar(255, 0, 0));
    return m;
}

}  // namespace

TEST(CGImageCodec, JpegOrientationTagIsReportedAndPixelsStayAsStored) {
    // Orientation 6 means a quarter turn for display. The size checks below still expect 32 x 16,
    // so the decoder must report the tag without turning the pixels.
    const auto bytes = withExifOrientation(encode(halves(), ".jpg"), 6);
    const auto decoded = CGImageCodec::decode(bytes.data(), bytes.size());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->exifOrientation, 6);
    EXPECT_EQ(decoded->image->width(), 32);
    EXPECT_EQ(decoded->image->height(), 16);
    EXPECT_TRUE(near(pixelAt(*decoded->image, 4, 8), {255, 0, 0, 255}, 8));

    const auto plain = encode(halves(), ".jpg");
    // A file without the tag reports 1, the upright orientation.
    EXPECT_EQ(CGImageCodec::decode(plain.data(), plain.size())->exifOrientation, 1);
}

TEST(CGImageCodec, DamagedDataGivesNoPicture) {
    const auto jpeg = encode(halves(), ".jpg");
    const std::vector<std::uint8_t> truncated(jpeg.begin(), jpeg.begin() + jpeg.size() / 2);
    EXPECT_FALSE(CGImageCodec::decode(truncated.data(), truncated.size()));

    auto png = encode(halves(), ".png");
    std::vector<std::uint8_t> corrupt = png;
    // Leaves the first 40 and last 20 bytes alone, so the signature, the size header and the
    // closing IEND chunk stay intact and the failure has to come from what lies between.
    for (std::size_t i = 40; i < corrupt.size() - 20; ++i) corrupt[i] ^= 0x5A;  // scramble the image data
    EXPECT_FALSE(CGImageCodec::decode(corrupt.data(), corrupt.size()));
    // Removes the 12-byte IEND chunk and 8 bytes before it, so the file simply stops early.
    const std::vector<std::uint8_t> cut(png.begin(), png.end() - 20);
    EXPECT_FALSE(CGImageCodec::decode(cut.data(), cut.size()));

    const std::string text = "not a picture at all";
    EXPECT_FALSE(CGImageCodec::decode(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    EXPECT_FALSE(CGImageCodec::decode(nullptr, 0));
}

TEST(CGImageCodec, PngKeepsAlphaAndJpegQualityMatters) {
    // Half-transparent red survives a PNG round trip (premultiplied in memory).
    auto context = makeContext(8, 8);
    context->setFillColor({1, 0, 0, 0.5});
    context->fill(CGRect(0, 0, 8, 8));
    const CGImageRef image = context->makeImage();
    const auto png = CGImageCodec::encodePNG(*image);
    ASSERT_TRUE(png);
    const auto back = CGImageCodec::decode(png->data(), png->size());
    ASSERT_TRUE(back);
    // PNG stores straight colour, so red is divided by alpha when written and multiplied again
    // when read; one level of rounding is allowed.
    EXPECT_TRUE(near(pixelAt(*back->image, 3, 3), {128, 0, 0, 128}, 1));

    cv::Mat noise(64, 64, CV_8UC3);
    // Random pixels compress badly, so the quality setting makes a clear difference in size; a
    // flat picture would hardly show it.
    cv::randu(noise, 0, 255);
    // The pointer and the size come from two separate encodings, which agree because the same
    // pixels are encoded the same way. Both temporaries last until decode returns.
    const auto noisy = CGImageCodec::decode(encode(noise, ".png").data(), encode(noise, ".png").size());
    ASSERT_TRUE(noisy);
    const auto low = CGImageCodec::encodeJPEG(*noisy->image, 0.1);
    const auto high = CGImageCodec::encodeJPEG(*noisy->image, 1.0);
    ASSERT_TRUE(low && high);
    EXPECT_LT(low->size(), high->size());
}

// A picture to show small comes out at 1/2, 1/4 or 1/8 of its size when it is a JPEG, as small
// as keeps the shorter side at the size asked for; other formats and larger sizes decode whole.
TEST(CGImageCodec, APictureShownSmallDecodesAtAFractionOfItsSize) {
    cv::Mat large(480, 640, CV_8UC3, cv::Scalar(0, 0, 255));
    large(cv::Rect(320, 0, 320, 480)).setTo(cv::Scalar(255, 0, 0));
    const auto jpeg = withExifOrientation(encode(large, ".jpg"), 6), png = encode(large, ".png");
    struct Case {
        // A pointer and not a copy, so the loop can tell by address whether a case is the tagged
        // JPEG and expects orientation 6.
        const std::vector<std::uint8_t>* bytes;
        int minimumSide, width, height;
    };
    // The shorter side is 480, and its eighth is exactly 60: asking for 60 gives 80 x 60, while 61
    // needs the quarter, 160 x 120. The same step comes between 120 and 121, and above 240 even
    // the half is too small. A minimum of 0 asks for no reduction.
    const Case cases[] = {{&jpeg, 0, 640, 480},   {&jpeg, 60, 80, 60},    {&jpeg, 61, 160, 120}, {&jpeg, 120, 160, 120},
                          {&jpeg, 121, 320, 240}, {&jpeg, 241, 640, 480}, {&png, 60, 640, 480}};
    for (const Case& c : cases) {
        const auto decoded = CGImageCodec::decode(c.bytes->data(), c.bytes->size(), c.minimumSide);
        ASSERT_TRUE(decoded) << c.minimumSide;
        EXPECT_EQ(decoded->image->width(), c.width) << c.minimumSide;
        EXPECT_EQ(decoded->image->height(), c.height) << c.minimumSide;
        EXPECT_EQ(decoded->exifOrientation, c.bytes == &jpeg ? 6 : 1);
        // Sampled at one and seven eighths of the width, for example x = 10 and 70 of 80, far from
        // the seam where reduction mixes red and blue.
        EXPECT_TRUE(near(pixelAt(*decoded->image, c.width / 8, c.height / 2), {255, 0, 0, 255}, 8)) << c.minimumSide;
        EXPECT_TRUE(near(pixelAt(*decoded->image, c.width * 7 / 8, c.height / 2), {0, 0, 255, 255}, 8))
            << c.minimumSide;
    }
    // Reports the size as stored, full and not turned, although the file carries orientation 6.
    const auto stored = CGImageCodec::storedSize(jpeg.data(), jpeg.size());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->width, 640);
    EXPECT_EQ(stored->height, 480);
    const std::string text = "not a picture at all";
    EXPECT_FALSE(CGImageCodec::storedSize(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}
