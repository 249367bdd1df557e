// A picture asked for smaller than it is comes from a decode shrunk by the JPEG decoder, at the
// size and with the look a full decode would give.

#include "PhotosTestSupport.h"

#include "Platform/CoreGraphics/CGImageCodec.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Photos/PHImageManager.h"
#include "tests/Support/PictureFiles.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <random>

namespace {

using FittedImageTest = PhotosTest;

cv::Mat matOf(const CGImage& image) {
    return cv::Mat(image.height(), image.width(), CV_8UC4, const_cast<std::uint8_t*>(image.data()), image.bytesPerRow());
}

// The picture brought to width × height by area averaging, as the manager resizes.
cv::Mat resized(const UIImageRef& picture, int width, int height) {
    cv::Mat out;
    cv::resize(matOf(*picture->uprightCGImage()), out, cv::Size(width, height), 0, 0, cv::INTER_AREA);
    return out;
}

double meanDifference(const cv::Mat& a, const cv::Mat& b) {
    cv::Mat difference;
    cv::absdiff(a, b, difference);
    const cv::Scalar mean = cv::mean(difference);
    return (mean[0] + mean[1] + mean[2]) / 3;
}

TEST_F(FittedImageTest, SmallerRequestsKeepTheFullDecodesSizeAndLook) {
    // Stored 1600 × 1200; the EXIF tag 6 stands it up as 1200 × 1600.
    Data(PictureFiles::jpeg(1600, 1200)).writeToFile(pathOf("wide.jpg"));
    Data(PictureFiles::jpeg(1600, 1200, 6)).writeToFile(pathOf("turned.jpg"));
    const struct {
        const char* name;
        CGSize target;
        PHImageContentMode mode;
        int width, height;
    } cases[] = {
        {"wide.jpg", {100, 100}, PHImageContentMode::aspectFit, 100, 75},
        {"wide.jpg", {100, 100}, PHImageContentMode::aspectFill, 133, 100},
        {"wide.jpg", {300, 50}, PHImageContentMode::aspectFill, 300, 225},
        {"wide.jpg", {2000, 2000}, PHImageContentMode::aspectFit, 1600, 1200},
        {"turned.jpg", {100, 100}, PHImageContentMode::aspectFit, 75, 100},
        {"turned.jpg", {100, 100}, PHImageContentMode::aspectFill, 100, 133},
        {"turned.jpg", {300, 50}, PHImageContentMode::aspectFill, 300, 400},
        {"turned.jpg", {50, 300}, PHImageContentMode::aspectFit, 50, 67},
        {"turned.jpg", PHImageManagerMaximumSize, PHImageContentMode::aspectFit, 1200, 1600},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(std::string(entry.name) + " " + std::to_string(entry.target.width) + " x " +
                     std::to_string(entry.target.height));
        auto fitted = PHImageManager::fittedImage(pathOf(entry.name), entry.target, entry.mode);
        ASSERT_TRUE(fitted);
        EXPECT_EQ(fitted->imageOrientation(), UIImageOrientation::up);
        ASSERT_EQ(fitted->cgImage()->width(), entry.width);
        ASSERT_EQ(fitted->cgImage()->height(), entry.height);
        const auto full = UIImage::contentsOfFile(pathOf(entry.name));
        EXPECT_LT(meanDifference(matOf(*fitted->cgImage()), resized(full, entry.width, entry.height)), 2.5);
    }
}

// Fine noise, which a decoder that shrinks while it decodes averages otherwise than a resize does.
TEST_F(FittedImageTest, ASmallerRequestDecodesShrunk) {
    const int width = 1600, height = 1200;
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4, 255);
    std::mt19937 random(3);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        if (i % 4 != 3) pixels[i] = std::uint8_t(random());
    const auto bytes = *CGImageCodec::encodeJPEG(*CGImage::create(width, height, std::move(pixels)), 0.9);
    Data(bytes).writeToFile(pathOf("noise.jpg"));

    auto fitted = PHImageManager::fittedImage(pathOf("noise.jpg"), {100, 100}, PHImageContentMode::aspectFit);
    ASSERT_TRUE(fitted);
    const cv::Mat result = matOf(*fitted->cgImage());
    // An eighth of the size decoded (200 × 150), then brought to 100 × 75.
    const auto shrunk = UIImage::fromData(Data(bytes), 1, 75);
    ASSERT_EQ(shrunk->cgImage()->width(), 200);
    const auto full = UIImage::fromData(Data(bytes));
    EXPECT_EQ(meanDifference(result, resized(shrunk, 100, 75)), 0);
    EXPECT_GT(meanDifference(result, resized(full, 100, 75)), 0) << "decoded at full size";
}

}  // namespace
