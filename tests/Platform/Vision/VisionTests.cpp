#include "Platform/CoreML/MLFeatureValue.h"
#include "Platform/Vision/VNRequestHandler.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

CGImageRef plainPicture(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < width * height; ++i) pixels.insert(pixels.end(), {r, g, b, 255});
    return CGImage::create(width, height, std::move(pixels));
}

}  // namespace

TEST(Vision, RequestsWithoutBitmapFailAndKeepNoResults) {
    auto faces = std::make_shared<VNDetectFaceRectanglesRequest>();
    std::string error;
    EXPECT_FALSE(VNSequenceRequestHandler().perform({faces}, nullptr, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(faces->results());
}

TEST(Vision, PlainPictureHasNoFaceButAPersonMask) {
    auto faces = std::make_shared<VNDetectFaceRectanglesRequest>();
    auto person = std::make_shared<VNGeneratePersonSegmentationRequest>();
    ASSERT_TRUE(VNImageRequestHandler(plainPicture(640, 480, 90, 140, 200)).perform({faces, person}));
    ASSERT_TRUE(faces->results());
    EXPECT_TRUE(faces->results()->empty());
    ASSERT_EQ(person->results()->size(), 1u);
    auto mask = std::dynamic_pointer_cast<VNPixelBufferObservation>(person->results()->front());
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->pixelBuffer->width(), 320u);  // the segmentation's own resolution
    EXPECT_EQ(mask->pixelBuffer->height(), 240u);
}

TEST(CoreML, ImageFeaturesStretchAndKeepTheirColours) {
    const auto value = MLFeatureValue::featureValueWithCGImage(plainPicture(100, 50, 10, 20, 30), 32, 32,
                                                               kCVPixelFormatType_32ARGB);
    const CVPixelBufferRef& buffer = value->imageBufferValue();
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->width(), 32u);
    EXPECT_EQ(buffer->height(), 32u);
    const std::uint8_t* argb = buffer->baseAddress();
    EXPECT_EQ(std::vector<int>(argb, argb + 4), (std::vector<int>{255, 10, 20, 30}));
    const CGImageRef back = CGImageFromPixelBuffer(buffer);
    ASSERT_TRUE(back);
    EXPECT_EQ(std::vector<int>(back->data(), back->data() + 4), (std::vector<int>{10, 20, 30, 255}));
    EXPECT_THROW(MLFeatureValue::featureValueWithCGImage(nullptr, 32, 32, kCVPixelFormatType_32ARGB), MLModelError);
    EXPECT_THROW(MLModel::modelWithContentsOfURL("/nonexistent.mlmodelc"), MLModelError);
}
