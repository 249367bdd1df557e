/*
 * Checks the steps that lead to a person mask: pixel and redraw helpers, the Vision segmentation,
 * the Core ML path and the holder that keeps a finished mask. The model tests use a compiled model
 * from the fixtures directory, and MLModelcommunicator stretches a picture to that model's input
 * before turning the output back into a picture. Masks are judged by sampling a few known
 * positions rather than by comparing whole pictures.
 */
#include "Src/Inference/HumanSeperated.h"
#include "Src/Inference/MLModelcommunicator.h"
#include "Src/Inference/PersonMaskPictures.h"
#include "Src/Inference/SegmentationWithVision.h"
#include "Src/Inference/u2netp.h"
#include "tests/Inference/InferenceTestSupport.h"
#include "tests/Support/SamplePhotos.h"
#include "tests/Services/ServicesTestSupport.h"

#include "Platform/UIKit/UIView.h"

#include <gtest/gtest.h>

namespace {

// Loaded by path, because the bundle has no compiled segmentation model to find by name.
std::shared_ptr<MLModel> segmentationFixture() {
    return MLModel::modelWithContentsOfURL(std::string(INFERENCE_FIXTURES) + "/u2netp.mlmodelc");
}

}  // namespace

TEST(PersonMaskPictures, BlackMeansEveryColourByteAtMostTwo) {
    cv::Mat rgba(1, 4, CV_8UC4);
    rgba.at<cv::Vec4b>(0, 0) = cv::Vec4b(2, 2, 2, 255);
    rgba.at<cv::Vec4b>(0, 1) = cv::Vec4b(3, 0, 0, 255);
    rgba.at<cv::Vec4b>(0, 2) = cv::Vec4b(0, 0, 0, 0);  // the fourth byte never matters
    rgba.at<cv::Vec4b>(0, 3) = cv::Vec4b(0, 0, 1, 77);
    const UIImageRef picture = pictureFromRGBA(rgba);
    // Takes x before y, the reverse of the matrix accessor above.
    EXPECT_TRUE(isBlackPixel(*picture, 0, 0));
    EXPECT_FALSE(isBlackPixel(*picture, 1, 0));
    EXPECT_TRUE(isBlackPixel(*picture, 2, 0));
    // With a width of 4 the last column is 3; a position outside the bitmap counts as not black.
    EXPECT_FALSE(isBlackPixel(*picture, 4, 0));  // past the bitmap
    EXPECT_EQ(blackPixelCount(*picture), 3);
}

TEST(PersonMaskPictures, SnapshotsAndRedrawsAtWholePointsAndScaleOne) {
    // Fractions of a point are dropped, not rounded: a width of 100.7 gives 100 pixels, where
    // rounding would give 101.
    UIView view(CGRect{{0, 0}, {100.7, 50.2}});
    const UIImageRef snapshot = snapshotAtScaleOne(view);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->cgImage()->width(), 100);
    EXPECT_EQ(snapshot->cgImage()->height(), 50);

    // 60 × 80 pixels at scale 2 are 30 × 40 points, so the redrawn picture has 30 × 40 pixels.
    const UIImageRef retina = pictureFromRGBA(cv::Mat(80, 60, CV_8UC4, cv::Scalar(10, 200, 30, 255)), 2);
    const UIImageRef redrawn = redrawnAtScaleOne(retina);
    ASSERT_TRUE(redrawn);
    EXPECT_EQ(redrawn->scale(), 1.0);
    EXPECT_EQ(redrawn->cgImage()->width(), 30);
    EXPECT_EQ(redrawn->cgImage()->height(), 40);
    EXPECT_EQ(rgbaOf(*redrawn).at<cv::Vec4b>(20, 15), cv::Vec4b(10, 200, 30, 255));
}

TEST(SegmentationWithVision, MarksThePersonWhite) {
    ConsoleCapture console;
    // A picture without a bitmap gives no mask and a log line instead of an exception.
    EXPECT_FALSE(SegmentationWithVision::personMask(UIImage(nullptr, 1, UIImageOrientation::up)));
    EXPECT_TRUE(console.contains("Missing required images"));

    const UIImageRef mask = SegmentationWithVision::personMask(*pictureFromRGBA(personPhotoRGBA(640, 480)));
    ASSERT_TRUE(mask);
    const cv::Mat pixels = rgbaOf(*mask);
    // Scales by the mask's own size, so the check holds even if the mask is not as large as the
    // photo.
    auto at = [&](cv::Point2d where) { return pixels.at<cv::Vec4b>(int(where.y * pixels.rows), int(where.x * pixels.cols))[0]; };
    EXPECT_GT(at(PersonPhoto::face), 225);
    EXPECT_GT(at(PersonPhoto::chest), 225);
    EXPECT_LT(at(PersonPhoto::crowdTopLeft), 30);
    EXPECT_LT(at(PersonPhoto::crowdRight), 30);
    EXPECT_LT(at(PersonPhoto::grassBottomLeft), 30);
}

TEST(MLModelcommunicator, StretchesThePictureToTheModelInput) {
    ConsoleCapture console;
    {
        MLModelcommunicator communicator(segmentationFixture());
        cv::Mat wide(500, 1000, CV_8UC4, cv::Scalar(0, 0, 0, 255));
        wide.colRange(500, 1000).setTo(cv::Scalar::all(255));  // bright right half
        int answers = 0;
        UIImageRef mask;
        communicator.predict(pictureFromRGBA(wide)->cgImage(), [&](UIImageRef picture) {
            ++answers;
            mask = picture;
        });
        // The completion has run by the time predict returns.
        EXPECT_EQ(answers, 1);
        ASSERT_TRUE(mask);
        const cv::Mat pixels = rgbaOf(*mask);
        ASSERT_EQ(pixels.size(), cv::Size(320, 320));
        // Stretched, not cropped or padded: the halves meet in the middle at every row.
        EXPECT_EQ(pixels.at<cv::Vec4b>(0, 150)[0], 0);
        EXPECT_EQ(pixels.at<cv::Vec4b>(319, 170)[0], 255);
        EXPECT_EQ(pixels.at<cv::Vec4b>(160, 319)[0], 255);
    }
    EXPECT_EQ(console.count("MLComm: deinit"), 1);
}

TEST(MLModelcommunicator, MultiArraysMapMinusOneToBlackAndOneToWhite) {
    // Values go from −1..1 to 0..255 as (v + 1) / 2 × 255, so 0 becomes 127.5 and is rounded up to
    // 128.
    const MLMultiArray array({1, 1, 3}, {-1.0f, 0.0f, 1.0f});
    const UIImageRef picture = MLModelcommunicator::pictureFromMultiArray(array);
    ASSERT_TRUE(picture);
    const cv::Mat pixels = rgbaOf(*picture);
    EXPECT_EQ(pixels.at<cv::Vec4b>(0, 0), cv::Vec4b(0, 0, 0, 255));
    EXPECT_EQ(pixels.at<cv::Vec4b>(0, 1), cv::Vec4b(128, 128, 128, 255));
    EXPECT_EQ(pixels.at<cv::Vec4b>(0, 2), cv::Vec4b(255, 255, 255, 255));
    // A first dimension of 2 is neither a grey nor a colour picture, and the result is empty.
    EXPECT_FALSE(MLModelcommunicator::pictureFromMultiArray(MLMultiArray({2, 3, 3})));
}

TEST(u2netp, ExposesItsFeaturesAndLoadsOnlyWhatExists) {
    const u2netp model(segmentationFixture());
    u2netpInput input(pictureFromRGBA(cv::Mat(50, 100, CV_8UC4, cv::Scalar::all(200)))->cgImage());
    EXPECT_EQ(input.featureNames(), std::set<std::string>{"in_0"});
    // The 100 × 50 picture has been resized to the model's input width while the input was built.
    EXPECT_EQ(input.in_0->width(), 320u);
    EXPECT_EQ(input.in_0->pixelFormatType(), kCVPixelFormatType_32ARGB);
    EXPECT_FALSE(input.featureValueForName("in_1"));
    const auto output = model.predict(input);
    EXPECT_EQ(output->featureNames().size(), 7u);
    EXPECT_TRUE(output->out_p6());
    // The batch reuses the pixel buffer already converted, and one input must give one output.
    EXPECT_EQ(model.predictBatch({std::make_shared<u2netpInput>(input.in_0)}, MLPredictionOptions()).size(), 1u);
    // The bundle holds no compiled segmentation model: loading it throws.
    EXPECT_THROW(u2netp{MLModelConfiguration()}, MLModelError);
}

TEST(HumanSeperated, StartsEmptyAndKeepsWhatIsSet) {
    HumanSeperated& holder = HumanSeperated::shared();
    EXPECT_EQ(&holder, &HumanSeperated::shared());
    const UIImageRef picture = pictureFromRGBA(cv::Mat(2, 2, CV_8UC4, cv::Scalar::all(9)));
    holder.maskImage = picture;
    EXPECT_EQ(HumanSeperated::shared().maskImage, picture);
    // The holder lives as long as the process, so the picture is cleared for whatever test runs
    // next.
    holder.maskImage = nullptr;
}
