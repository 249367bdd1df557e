#include "Platform/Vision/GuidedRows.h"
#include "Platform/Vision/GuidedUpsampling.h"
#include "tests/Support/SamplePhotos.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// A photo with noise on it, so that windows of every kind of contrast occur.
cv::Mat noisyPhoto(cv::Size size, cv::RNG& random) {
    cv::Mat rgba = personPhotoRGBA(size.width, size.height), noise(size, CV_8UC4);
    random.fill(noise, cv::RNG::UNIFORM, 0, 40);
    return rgba / 2 + noise * 3;
}

// A soft disc of person at the model's size, as the model answers, with certain 0 and 1 far out
// and in the middle.
cv::Mat discProbability(cv::Size size) {
    cv::Mat probability(size, CV_32F);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            const double distance = std::hypot(x - size.width / 2.0, y - size.height / 2.0) / std::max(size.width, size.height);
            probability.at<float>(y, x) = distance < 0.1 ? 1.f : distance > 0.4 ? 0.f : 1.f / (1 + std::exp(distance * 24 - 6));
        }
    return probability;
}

}  // namespace

// The fused passes against the step-by-step path they replace, within one level and almost
// everywhere equal: reductions by two, by fractions and by whole factors other than two, a
// picture at the working size, enlargements by two and by fractions, tall and wide, one working
// row or column, pictures narrower than the window, and radii up to the largest the fused sums
// hold (and one past it, which takes the step-by-step path). Both builds of the row steps give
// the same bytes.
TEST(GuidedUpsampling, FusedPassesMatchTheStepByStepPath) {
    struct Case {
        cv::Size picture, working;
        int radius;
    };
    const Case cases[] = {
        {{2048, 1278}, {1024, 639}, 8}, {{1278, 2048}, {639, 1024}, 8}, {{2048, 1365}, {1024, 682}, 8},
        {{2000, 1500}, {1024, 768}, 8}, {{3072, 2046}, {1024, 682}, 8}, {{1024, 639}, {1024, 639}, 8},
        {{800, 499}, {800, 499}, 6},    {{2048, 2}, {1024, 1}, 8},      {{2, 900}, {1, 450}, 4},
        {{33, 20}, {33, 20}, 2},        {{5, 3}, {5, 3}, 8},            {{1, 1}, {1, 1}, 2},
        {{640, 400}, {320, 200}, 22},   {{640, 400}, {320, 200}, 23},
    };
    cv::RNG random(27);
    const double eps = 0.01 * 255 * 255;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.picture.width) + "x" + std::to_string(c.picture.height) + " at " +
                     std::to_string(c.working.width) + "x" + std::to_string(c.working.height) + " r " + std::to_string(c.radius));
        const cv::Mat rgba = noisyPhoto(c.picture, random);
        const cv::Mat probability = discProbability(c.picture.width > c.picture.height ? cv::Size(256, 144) : cv::Size(144, 256));
        const cv::Mat expected = GuidedUpsampling::upsampledStepByStep(rgba, probability, c.working, c.radius, eps);
        const cv::Mat portable = GuidedUpsampling::upsampled(rgba, probability, c.working, c.radius, eps, false);
        ASSERT_EQ(portable.size(), c.picture);
        ASSERT_EQ(portable.type(), CV_8U);
        EXPECT_LE(cv::norm(portable, expected, cv::NORM_INF), 1);
        cv::Mat differing;
        cv::absdiff(portable, expected, differing);
        EXPECT_LE(cv::countNonZero(differing), std::max<int>(2, static_cast<int>(portable.total() / 200)));
        if (GuidedRowsWide::available()) {
            const cv::Mat wide = GuidedUpsampling::upsampled(rgba, probability, c.working, c.radius, eps, true);
            EXPECT_EQ(cv::norm(wide, portable, cv::NORM_INF), 0);
        }
    }
}

// The row steps that round as OpenCV does, against OpenCV itself: grey, the area reduction by
// two followed by grey, and the enlargement by two of a mask, over random bytes and every width
// from one to past a vector.
TEST(GuidedUpsampling, RowStepsRoundAsOpenCv) {
    cv::RNG random(5);
    for (const GuidedRows* rows : {&GuidedRowsPortable::rows, &GuidedRowsWide::rows}) {
        if (rows == &GuidedRowsWide::rows && !GuidedRowsWide::available()) continue;
        for (int width = 1; width <= 70; width += 3) {
            SCOPED_TRACE(width);
            cv::Mat rgba(2, 2 * width, CV_8UC4), reduced, grey;
            random.fill(rgba, cv::RNG::UNIFORM, 0, 256);
            cv::resize(rgba, reduced, cv::Size(width, 1), 0, 0, cv::INTER_AREA);
            cv::cvtColor(reduced, grey, cv::COLOR_RGBA2GRAY);
            cv::Mat halved(1, width, CV_8U);
            rows->halvedGrey(rgba.ptr<std::uint8_t>(0), rgba.ptr<std::uint8_t>(1), width, halved.data);
            EXPECT_EQ(cv::norm(halved, grey, cv::NORM_INF), 0);
            cv::Mat wholeGrey, ours(1, 2 * width, CV_8U);
            cv::cvtColor(rgba.row(0), wholeGrey, cv::COLOR_RGBA2GRAY);
            rows->grey(rgba.ptr<std::uint8_t>(0), 2 * width, ours.data);
            EXPECT_EQ(cv::norm(ours, wholeGrey, cv::NORM_INF), 0);

            cv::Mat mask(3, width, CV_8U), doubled;
            random.fill(mask, cv::RNG::UNIFORM, 0, 256);
            cv::resize(mask, doubled, cv::Size(2 * width, 6), 0, 0, cv::INTER_LINEAR);
            std::vector<std::uint16_t> across[3];
            for (int y = 0; y < 3; ++y) {
                across[y].resize(2 * width);
                rows->doubledAcross(mask.ptr<std::uint8_t>(y), width, across[y].data());
            }
            // Rows 0 and 5 read one source row; between, a quarter and three quarters.
            const int upper[6] = {0, 0, 0, 1, 1, 2}, lower[6] = {0, 1, 1, 2, 2, 2}, quarters[6] = {0, 1, 3, 1, 3, 0};
            for (int y = 0; y < 6; ++y) {
                cv::Mat row(1, 2 * width, CV_8U);
                rows->doubledDown(across[upper[y]].data(), across[lower[y]].data(), quarters[y], 2 * width, row.data);
                EXPECT_EQ(cv::norm(row, doubled.row(y), cv::NORM_INF), 0) << "row " << y;
            }
        }
    }
}
