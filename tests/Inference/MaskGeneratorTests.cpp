/*
 * Follows mask requests from MaskGenerator through the shared segmentation queue and back to the
 * main run loop, where the completions are called. The fixture can hold that queue to place an
 * event before a segmentation runs, and can drain queue and loop to see the final number of
 * answers. Since the queue is shared between generators, work must be drained before the next test
 * begins.
 */
#include "Src/Inference/MaskGenerator.h"
#include "tests/Inference/InferenceTestSupport.h"
#include "tests/Support/SamplePhotos.h"
#include "tests/Services/ServicesTestSupport.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <future>

namespace {

class MaskGeneratorTest : public ::testing::Test {
protected:
    void SetUp() override { RunLoop::main().useManualClock(true); }
    void TearDown() override { drain(); }

    // Waits for the shared segmentation queue, then delivers what it handed to main.
    static void drain() {
        // The empty block gets its turn after the work queued earlier. Running the main loop first
        // would miss the answers that this work hands over.
        MaskGenerator::maskGenerationQueue()->sync([] {});
        RunLoop::main().runUntilIdle();
    }
    // Holds the segmentation queue until the returned promise is kept.
    static std::shared_ptr<std::promise<void>> holdQueue() {
        auto gate = std::make_shared<std::promise<void>>();
        // A shared future can be copied along with the lambda. If a test ends without keeping the
        // promise, destroying it also ends the wait, so the queue does not stay blocked.
        auto opened = gate->get_future().share();
        MaskGenerator::maskGenerationQueue()->async([opened] { opened.wait(); });
        return gate;
    }
};

// The mask has 100 pixels, so the count is also the percentage. The dark pixels are 1 rather than
// 0 and still have to count as black.
UIImageRef maskWithBlackShare(int blackOfHundred) {
    cv::Mat mask(10, 10, CV_8UC4, cv::Scalar::all(255));
    for (int i = 0; i < blackOfHundred; ++i) mask.at<cv::Vec4b>(i / 10, i % 10) = cv::Vec4b(1, 1, 1, 255);
    return pictureFromRGBA(mask);
}

}  // namespace

// The limit is inclusive: 90 black pixels of 100 turn the mask white, 89 leave it alone.
TEST_F(MaskGeneratorTest, MostlyBlackMasksBecomeWhite) {
    for (auto [black, replaced] : {std::pair{90, true}, {95, true}, {89, false}}) {
        auto generator = MaskGenerator::make();
        std::vector<UIImageRef> answers;
        // Registers the completion without starting a segmentation, so that the mask passed to
        // sendResponse is the one answer.
        generator->generateMaskFor(nullptr, [&](UIImageRef mask) { answers.push_back(mask); });  // nothing to segment
        generator->sendResponse(maskWithBlackShare(black));
        drain();
        ASSERT_EQ(answers.size(), 1u) << black;
        ASSERT_TRUE(answers[0]);
        const cv::Mat pixels = rgbaOf(*answers[0]);
        EXPECT_EQ(pixels.size(), cv::Size(10, 10));
        // The first pixel is black in all three masks, so 255 here means that the mask was
        // replaced.
        EXPECT_EQ(pixels.at<cv::Vec4b>(0, 0)[0] == 255, replaced) << black;
        EXPECT_FALSE(generator->isProcessing());
    }
}

TEST_F(MaskGeneratorTest, FaceCheckAnswersBeforeReturning) {
    auto generator = MaskGenerator::make();
    std::vector<std::optional<MaskGenerator::MaskGeneratorError>> errors;
    auto record = [&](UIImageRef mask, std::optional<MaskGenerator::MaskGeneratorError> error) {
        EXPECT_FALSE(mask);
        errors.push_back(error);
    };
    // A plain green picture has a bitmap but no face. The picture in the next request has no
    // bitmap, which gives the other error.
    generator->generateInvertedMask(pictureFromRGBA(cv::Mat(240, 320, CV_8UC4, cv::Scalar(30, 140, 60, 255))), true,
                                    record);
    generator->generateInvertedMask(std::make_shared<UIImage>(nullptr, 1, UIImageOrientation::up), true, record);
    // Nothing has been drained yet, so both errors must have been reported inside the calls.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], MaskGenerator::MaskGeneratorError::noFace);
    EXPECT_EQ(errors[1], MaskGenerator::MaskGeneratorError::unsupportedImage);
    EXPECT_FALSE(generator->isProcessing());  // nothing was queued
    EXPECT_EQ(MaskGenerator::localizedDescription(MaskGenerator::MaskGeneratorError::unsupportedImage),
              "Unsupoorted Image");
    EXPECT_EQ(MaskGenerator::localizedDescription(MaskGenerator::MaskGeneratorError::noFace), "No Face Detected");
}

TEST_F(MaskGeneratorTest, InvertedMaskIsBlackOnThePersonAtThePhotoPointSize) {
    ASSERT_TRUE(MaskGenerator::usesVisionSegmentation());
    auto generator = MaskGenerator::make();
    // At scale 2 the 640 × 480 pixels are 320 × 240 points, and the mask is expected to have one
    // pixel per point.
    const UIImageRef photo = pictureFromRGBA(personPhotoRGBA(640, 480), 2);  // 320 × 240 points
    std::vector<UIImageRef> masks;
    generator->generateInvertedMask(photo, true, [&](UIImageRef mask, auto error) {
        EXPECT_FALSE(error);
        masks.push_back(mask);
    });
    ASSERT_TRUE(pumpUntil([&] { return !masks.empty(); }));
    ASSERT_TRUE(masks[0]);
    EXPECT_EQ(masks[0]->scale(), 1.0);
    const cv::Mat pixels = rgbaOf(*masks[0]);
    ASSERT_EQ(pixels.size(), cv::Size(320, 240));
    // Sample points are fractions of the picture's width and height, scaled here to a row and a
    // column of the mask.
    auto at = [&](cv::Point2d where) { return pixels.at<cv::Vec4b>(int(where.y * 240), int(where.x * 320))[0]; };
    EXPECT_LT(at(PersonPhoto::face), 30);
    EXPECT_LT(at(PersonPhoto::chest), 30);
    EXPECT_GT(at(PersonPhoto::crowdTopLeft), 220);
    EXPECT_GT(at(PersonPhoto::crowdRight), 220);
}

TEST_F(MaskGeneratorTest, RequestInFlightWhenResigningIsAnsweredOnceAfterBecomingActive) {
    ConsoleCapture console;
    auto generator = MaskGenerator::make();
    int answers = 0;
    // Holds the segmentation back, so that the application resigns while the request is surely
    // unfinished.
    auto gate = holdQueue();
    generator->generateMaskFor(pictureFromRGBA(personPhotoRGBA(320, 240)), [&](UIImageRef mask) {
        ++answers;
        EXPECT_TRUE(mask);
    });
    NotificationCenter::defaultCenter().post(UIApplicationWillResignActiveNotification);
    EXPECT_TRUE(generator->shouldRegenerate());
    gate->set_value();
    drain();
    EXPECT_EQ(answers, 0);  // the finished segmentation was dropped
    // The request stays open after its result was dropped, waiting for the application to become
    // active.
    EXPECT_TRUE(generator->isProcessing());

    NotificationCenter::defaultCenter().post(UIApplicationDidBecomeActiveNotification);
    EXPECT_TRUE(console.contains("MaskGenerator:: Regenerate 2"));
    drain();
    EXPECT_EQ(answers, 1);
    EXPECT_FALSE(generator->isProcessing());

    // A second activation finds nothing left to repeat, so the answer and the log line must both
    // stay at one.
    NotificationCenter::defaultCenter().post(UIApplicationDidBecomeActiveNotification);
    drain();
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(console.count("MaskGenerator:: Regenerate 2"), 1);
}

TEST_F(MaskGeneratorTest, GeneratorReleasedBeforeItsTurnNeverAnswers) {
    int answers = 0;
    // The generator goes out of scope while its work still waits behind the gate; once the queue
    // moves on, the completion must not be called.
    auto gate = holdQueue();
    {
        auto generator = MaskGenerator::make();
        generator->generateMaskFor(pictureFromRGBA(personPhotoRGBA(320, 240)), [&](UIImageRef) { ++answers; });
    }
    gate->set_value();
    drain();
    EXPECT_EQ(answers, 0);
}
