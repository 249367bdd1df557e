/*
 * Drives ImageInpaint both through its mask checks, which answer at once, and through whole
 * requests, whose picture arrives at a delegate. Recorder is that delegate: it stores the progress
 * values and turns the delivered picture into a promise that the test body blocks on. A request
 * needs the delegate set first, then setImage, then wait(). Since a promise can be kept once, a
 * request gets its own Recorder while the engine may be reused.
 */
#include "Src/Inference/ImageInpaint.h"
#include "tests/Inference/InferenceTestSupport.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <chrono>
#include <future>
#include <mutex>

namespace {

class Recorder : public InpaintDelegate {
public:
    void setProgress(float progress) override {
        // The test body takes the same mutex before it looks through the progress values, because
        // reports may arrive on another thread.
        std::lock_guard<std::mutex> lock(mutex);
        progresses.push_back(progress);
    }
    // A second picture sent to the same recorder would make set_value throw, so a duplicate
    // delivery cannot pass unnoticed.
    void inpaintedImage(const UIImageRef& image) override { delivered.set_value(image); }
    // Blocks without running the main run loop, so the picture has to come from another thread or
    // be there already. get_future() works once per promise, hence one wait() per recorder.
    UIImageRef wait() {
        auto future = delivered.get_future();
        EXPECT_EQ(future.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        return future.get();
    }
    std::mutex mutex;
    std::vector<float> progresses;
    std::promise<UIImageRef> delivered;
};

}  // namespace

TEST(ImageInpaint, AcceptsMarkedSharesStrictlyBetweenTheThresholds) {
    ImageInpaint engine;
    struct Case {
        int width, height, marked;
        bool process, empty;
    };
    const Case cases[] = {
        {10, 10, 60, false, false},       // exactly 0.6
        {10, 10, 59, true, false},
        {10, 10, 30, true, false},        // 0.3
        {1000, 1000, 1, false, false},    // exactly 1e-6
        {1000, 1000, 2, true, false},
        {2048, 1536, 1, false, false},    // about 3.2e-7
        {64, 48, 0, false, true},         // all black
    };
    for (const Case& c : cases) {
        const UIImageRef mask = maskWithMarkedPixels(c.width, c.height, c.marked);
        EXPECT_EQ(engine.shouldProcessImage(*mask), c.process) << c.width << "x" << c.height << " " << c.marked;
        EXPECT_EQ(engine.isMaskEmpty(*mask), c.empty) << c.width << "x" << c.height << " " << c.marked;
    }
}

TEST(ImageInpaint, DeliversAnOpaquePictureOfTheInputSize) {
    cv::Mat picture(150, 200, CV_8UC4);
    for (int y = 0; y < picture.rows; ++y)
        for (int x = 0; x < picture.cols; ++x)
            picture.at<cv::Vec4b>(y, x) = cv::Vec4b(x, y, (x * y) % 256, 128);  // half transparent
    cv::Mat mask(150, 200, CV_8UC4, cv::Scalar(0, 0, 0, 255));
    // The disc covers about 1257 of 30000 pixels, roughly 4 percent, well inside the accepted
    // range.
    cv::circle(mask, {100, 75}, 20, cv::Scalar::all(255), cv::FILLED);

    auto engine = std::make_shared<ImageInpaint>();
    auto recorder = std::make_shared<Recorder>();
    // Set before setImage so that the first progress report, 0, is recorded too.
    engine->setDelegate(recorder);
    engine->setImage(*pictureFromRGBA(picture), *pictureFromRGBA(mask));
    const UIImageRef result = recorder->wait();

    ASSERT_TRUE(result);
    EXPECT_EQ(result->cgImage()->width(), 200);
    EXPECT_EQ(result->cgImage()->height(), 150);
    std::vector<cv::Mat> channels;
    cv::split(rgbaOf(*result), channels);
    // The comparison yields a nonzero byte wherever alpha differs from 255, so a count of zero
    // means full opacity although the input had alpha 128.
    EXPECT_EQ(cv::countNonZero(channels[3] != 255), 0);
    std::lock_guard<std::mutex> lock(recorder->mutex);
    ASSERT_GE(recorder->progresses.size(), 2u);
    EXPECT_EQ(recorder->progresses.front(), 0.0f);
    EXPECT_EQ(recorder->progresses.back(), 1.0f);
    // Equal neighbours are allowed; a step backwards is not.
    EXPECT_TRUE(std::is_sorted(recorder->progresses.begin(), recorder->progresses.end()));
}

TEST(ImageInpaint, ServesRequestsOneAfterAnother) {
    auto engine = std::make_shared<ImageInpaint>();
    for (int request = 0; request < 2; ++request) {
        auto recorder = std::make_shared<Recorder>();
        engine->setDelegate(recorder);
        const cv::Mat picture(64, 64, CV_8UC4, cv::Scalar(10 * request, 20, 30, 255));
        // With nothing marked the request is still answered: the picture comes back unchanged,
        // after a single report of 1.0 and no 0.
        engine->setImage(*pictureFromRGBA(picture), *maskWithMarkedPixels(64, 64, 0));
        const UIImageRef result = recorder->wait();
        ASSERT_TRUE(result);
        // The first byte is 0 in round one and 10 in round two, which tells a fresh answer from a
        // repeated one.
        EXPECT_EQ(rgbaOf(*result).at<cv::Vec4b>(10, 10), cv::Vec4b(10 * request, 20, 30, 255));
        EXPECT_EQ(recorder->progresses, std::vector<float>{1.0f});
    }
}
