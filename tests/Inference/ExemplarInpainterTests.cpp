/*
 * Checks the exemplar-based fill from its small static helpers up to whole pictures. Tests call
 * prepare with an RGBA picture and a mask of the same size, then initializeThings, and after that
 * either let runLoop do the whole fill or drive single steps. Many of them write straight into the
 * engine's masks, confidence and weights to build a state whose answer can be worked out by hand.
 * Points are given as x, y, while the at() calls take row, column. Search and masks use a working
 * level, and the accumulated weights use coordinates four times as large.
 */
#include "Src/Inference/ExemplarInpainter.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <cmath>

namespace {

// The scalar is in red, green, blue, alpha order. Masks are made with it too, so they have four
// channels like the pictures.
cv::Mat rgba(int rows, int cols, cv::Scalar colour) { return cv::Mat(rows, cols, CV_8UC4, colour); }

// White marks what is to be filled. Alpha is 255 inside and outside the disc, so only the colour
// tells the two apart.
cv::Mat blobMask(int rows, int cols, cv::Point centre, int radius) {
    cv::Mat mask = rgba(rows, cols, cv::Scalar(0, 0, 0, 255));
    cv::circle(mask, centre, radius, cv::Scalar(255, 255, 255, 255), cv::FILLED);
    return mask;
}

// An engine prepared on a flat picture whose working level is then replaced by the test.
struct FlatEngine {
    ExemplarInpainter engine;
    explicit FlatEngine(cv::Scalar colour = cv::Scalar(100, 100, 100, 255)) {
        // The black mask leaves nothing to fill, so a test starts with no target except the one it
        // marks itself.
        engine.prepare(rgba(140, 140, colour), rgba(140, 140, cv::Scalar(0, 0, 0, 255)));
        engine.initializeThings();
    }
    // Marks a square of the working target (side 2r + 1) and rebuilds the masks that depend on it.
    void markTarget(cv::Point centre, int r) {
        // The square must lie inside the working image, as OpenCV rejects a rectangle that leaves
        // it.
        engine._targetMask(cv::Rect(centre.x - r, centre.y - r, 2 * r + 1, 2 * r + 1)).setTo(255);
        cv::Mat source = 255 - engine._targetMask;
        // A source centre is kept only if its whole 7 x 7 window is free of target pixels. With
        // centre 20 and r = 2 the target spans 18..22, so centres up to 14 or from 26 on remain.
        cv::erode(source, engine._sourceMask, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(7, 7)));
        engine._confidence.setTo(0, engine._targetMask);
        // The mask was changed from outside, so the engine is told last, once the new mask is
        // complete.
        engine.targetMaskChanged();
    }
    // Built from _image as it stands at the call, so a test that repaints pixels calls this
    // afterwards.
    void rebuildClassifier() {
        engine.templateClassifier = std::make_unique<TemplateClassifier>(engine._image, cv::Size(7, 7));
    }
};

}  // namespace

TEST(ExemplarInpainter, SearchWindowFollowsTheRemainingArea) {
    // The window shrinks with the area still to fill. It stays at 64 from 8000 upwards and levels
    // out at 11 for the smallest areas. Results are rounded up before comparing, so 6000 passes
    // with anything above 50 and up to 51.
    const std::pair<int, int> table[] = {{20000, 64}, {8001, 64}, {8000, 64}, {6000, 51}, {4000, 37},
                                         {2000, 24},  {1000, 17}, {100, 11},  {1, 11}};
    for (auto [remaining, expected] : table)
        EXPECT_EQ(static_cast<int>(std::ceil(ExemplarInpainter::getSearchSpaceForRegion(remaining))), expected)
            << remaining;
}

TEST(ExemplarInpainter, PatchViewsClipAtTheEdgesAndShareTheBuffer) {
    cv::Mat m = cv::Mat::zeros(10, 12, CV_8U);
    // Arguments are row, column, radius. At a corner only the inner part remains, 0..3, so 4 x 4.
    // A centre outside works too: −1 with radius 1 covers −2..0, of which only pixel 0 exists.
    EXPECT_EQ(ExemplarInpainter::centeredPatch(m, 5, 5, 3).size(), cv::Size(7, 7));
    EXPECT_EQ(ExemplarInpainter::centeredPatch(m, 0, 0, 3).size(), cv::Size(4, 4));
    EXPECT_EQ(ExemplarInpainter::centeredPatch(m, 9, 11, 3).size(), cv::Size(4, 4));
    EXPECT_EQ(ExemplarInpainter::centeredPatch(m, -1, -1, 1).size(), cv::Size(1, 1));
    // Writing through the view must change m itself: 3 x 3 = 9 pixels, beginning at (4, 4).
    ExemplarInpainter::centeredPatch(m, 5, 5, 1).setTo(7);
    EXPECT_EQ(cv::countNonZero(m), 9);
    EXPECT_EQ(m.at<uchar>(4, 4), 7);
}

// Sources are recorded as "x:y" text, so the −1:−1 that stands for no source has to survive the
// conversion as well.
TEST(ExemplarInpainter, PointTextRoundTrips) {
    EXPECT_EQ(ExemplarInpainter::getStringFromPoint({12, -1}), "12:-1");
    EXPECT_EQ(ExemplarInpainter::getPointFromString("-1:-1"), cv::Point(-1, -1));
    EXPECT_EQ(ExemplarInpainter::getPointFromString("305:17"), cv::Point(305, 17));
    EXPECT_FLOAT_EQ(ExemplarInpainter::distanceFromPoint({0, 0}, {3, 4}), 5.0f);
    EXPECT_TRUE(ExemplarInpainter::isPointInside({0, 0}, 1, 1));
    // The upper bounds are exclusive: with width 1, x = 1 is already outside.
    EXPECT_FALSE(ExemplarInpainter::isPointInside({1, 0}, 1, 1));
}

TEST(ExemplarInpainter, MaskedL1CountsLikeOpenCV) {
    cv::RNG rng(7);
    cv::Mat a(7, 7, CV_8UC3), b(7, 7, CV_8UC3), known(7, 7, CV_8U);
    rng.fill(a, cv::RNG::UNIFORM, 0, 256);
    rng.fill(b, cv::RNG::UNIFORM, 0, 256);
    // The upper limit is exclusive, so this gives 0 or 1, scaled to 0 or 255 below.
    rng.fill(known, cv::RNG::UNIFORM, 0, 2);
    known *= 255;
    // Exact equality is fair here: the sum is at most 7 * 7 * 3 * 255 = 37485, a whole number that
    // float holds exactly.
    EXPECT_EQ(ExemplarInpainter::maskedL1(a, b, known), static_cast<float>(cv::norm(a, b, cv::NORM_L1, known)));
}

TEST(ExemplarInpainter, EqualPrioritiesKeepTheFirstInScanOrder) {
    FlatEngine f;
    f.engine._targetMask.at<uchar>(20, 20) = 255;
    f.engine.targetMaskChanged();
    f.engine._confidence.setTo(1);
    f.engine.iso_illuminanceX.setTo(1);
    f.engine.iso_illuminanceY.setTo(0);
    // The front of a lone pixel is its four diagonal neighbours, all of equal priority here.
    f.engine.updateBorderPointsPriority();
    // Set again after the update, so the four front pixels tie whatever the update left there.
    f.engine._confidence.setTo(1);
    EXPECT_EQ(f.engine.getTargetLocation(), cv::Point(19, 19));
    // (21, 21) is the last of the four in scan order, so only a higher priority can make it win.
    f.engine._confidence.at<float>(21, 21) = 1.5f;
    EXPECT_EQ(f.engine.getTargetLocation(), cv::Point(21, 21));
}

TEST(ExemplarInpainter, EqualDistancesPreferTheStrictlyNearerSource) {
    FlatEngine f;
    f.markTarget({20, 20}, 2);
    // Wide enough to reach the nearest sources, 6 away. Along row 14 each step towards x = 20 is
    // strictly nearer and replaces the last; later centres at the same distance do not.
    f.engine.searchSpace = 10;
    f.rebuildClassifier();
    // Every window is flat, so all distances are 0: the nearest centres are 6 away and
    // (20, 14) comes first in scan order among them.
    EXPECT_EQ(f.engine.getSourceLocationForLocation({20, 20}, true), cv::Point(20, 14));
    EXPECT_EQ(f.engine.getSourceLocationForLocation({20, 20}, false), cv::Point(20, 14));
}

TEST(ExemplarInpainter, FilledPositionsAreComparedAtTheirRecordedSource) {
    FlatEngine f;
    f.markTarget({20, 20}, 6);  // target rows and columns 14..26: no source centre within 9 of t
    f.engine.searchSpace = 8;
    f.rebuildClassifier();
    EXPECT_EQ(f.engine.getSourceLocationForLocation({20, 20}, false), cv::Point(-1, -1));

    // A position recorded without a source offers nothing to compare, so the search still finds
    // none.
    f.engine.setReplacedPoint({22, 20}, {-1, -1});
    EXPECT_EQ(f.engine.getSourceLocationForLocation({20, 20}, false), cv::Point(-1, -1));

    // (21, 20) lies within the search window, but its recorded source (5, 30) does not. The answer
    // is that source, so the window limits the positions visited and not where their sources lie.
    f.engine.setReplacedPoint({21, 20}, {5, 30});
    EXPECT_EQ(f.engine.getSourceLocationForLocation({20, 20}, false), cv::Point(5, 30));
    EXPECT_EQ(f.engine.replacedPoint({21, 20}), std::optional<std::string>("5:30"));
    EXPECT_EQ(f.engine.replacedPoint({22, 20}), std::optional<std::string>("-1:-1"));
    // No value means never recorded, which differs from recorded without a source.
    EXPECT_EQ(f.engine.replacedPoint({23, 20}), std::nullopt);
}

TEST(ExemplarInpainter, UnfilteredSearchDecidesWhenTheFilterRejectsAll) {
    FlatEngine f;
    f.markTarget({20, 20}, 2);
    // The known part of the template is far brighter than every candidate window.
    f.engine._image(cv::Rect(17, 17, 7, 7)).setTo(cv::Scalar::all(250));
    f.rebuildClassifier();
    // The sources at distance 6 are within reach, so the (−1, −1) below comes from the filter and
    // not from a lack of candidates.
    f.engine.searchSpace = 10;
    EXPECT_EQ(f.engine.getSourceLocationForLocation({20, 20}, true), cv::Point(-1, -1));
    EXPECT_NE(f.engine.getSourceLocationForLocation({20, 20}, false), cv::Point(-1, -1));
}

TEST(ExemplarInpainter, TargetWithoutSourceIsClearedUnfilled) {
    FlatEngine f;
    f.engine._image(cv::Rect(17, 17, 7, 7)).setTo(cv::Scalar::all(9));
    f.engine._targetMask(cv::Rect(17, 17, 7, 7)).setTo(255);
    f.engine.targetMaskChanged();
    // Target first, then source. Without a source the window leaves the target mask, but its
    // pixels keep their colour and no weight is added.
    f.engine.propagateFromPoint({20, 20}, {-1, -1});
    EXPECT_EQ(cv::countNonZero(f.engine._targetMask), 0);
    EXPECT_EQ(f.engine._image.at<cv::Vec3b>(20, 20), cv::Vec3b(9, 9, 9));
    // countNonZero takes a single channel, hence the reshape.
    EXPECT_EQ(cv::countNonZero(f.engine.weightCount.reshape(1)), 0);
}

TEST(ExemplarInpainter, AccumulationWeightsFollowTheCentreDistance) {
    FlatEngine f;
    // The first point is read from and the second is written around. Both are scaled by 4, so (10,
    // 10) becomes (40, 40). Equal points have distance 0 and weight exp(0) = 1, so the sum is the
    // flat colour, 100.
    f.engine.updateWeightSourcePoint({10, 10}, {10, 10});
    EXPECT_FLOAT_EQ(f.engine.weightCount.at<cv::Vec3f>(40, 40)[0], 1.0f);
    EXPECT_FLOAT_EQ(f.engine.weight.at<cv::Vec3f>(40, 40)[2], 100.0f);
    // The window reaches 14 pixels each way: row 40 − 14 = 26, column 40 + 14 = 54.
    EXPECT_FLOAT_EQ(f.engine.weightCount.at<cv::Vec3f>(26, 54)[1], 1.0f);  // the window's corner
    EXPECT_EQ(f.engine.weightCount.at<cv::Vec3f>(25, 40)[1], 0.0f);       // just outside it

    f.engine.weightCount.setTo(0);
    f.engine.updateWeightSourcePoint({10, 10}, {35, 10});  // 100 full-resolution pixels apart
    // x = 35 lands in column 140, 100 away from 40. The exponent takes that distance itself, not
    // its square, giving about 0.9987.
    EXPECT_FLOAT_EQ(f.engine.weightCount.at<cv::Vec3f>(40, 140)[0], static_cast<float>(std::exp(-100.0 / 76832)));

    // Windows are clipped where either point leaves the picture.
    f.engine.weightCount.setTo(0);
    f.engine.updateWeightSourcePoint({1, 1}, {10, 10});
    // (30, 30) is 10 before the written centre (40, 40). The same offset from the read centre (4,
    // 4) is −6, outside the picture, so nothing is added.
    EXPECT_EQ(f.engine.weightCount.at<cv::Vec3f>(30, 30)[0], 0.0f);  // source offset (−10, −10) is outside
    EXPECT_GT(f.engine.weightCount.at<cv::Vec3f>(40, 40)[0], 0.0f);
}

TEST(ExemplarInpainter, CompositionTruncatesAndKeepsUnreachedPixels) {
    ExemplarInpainter engine;
    engine.prepare(rgba(120, 120, cv::Scalar(10, 20, 30, 255)), blobMask(120, 120, {60, 60}, 12));
    engine.initializeThings();
    // With a count of 1 the sums are the final colours. 200.9 must become 200, where rounding
    // would give 201.
    engine.weight.at<cv::Vec3f>(70, 70) = cv::Vec3f(200.9f, 0.5f, 255.0f);
    engine.weightCount.at<cv::Vec3f>(70, 70) = cv::Vec3f(1, 1, 1);
    engine.generateInpaintedImage();
    EXPECT_EQ(engine.largeInfo.image.at<cv::Vec3b>(70, 70), cv::Vec3b(200, 0, 255));
    EXPECT_EQ(engine.largeInfo.image.at<cv::Vec3b>(71, 71), cv::Vec3b(10, 20, 30));  // masked, never reached
}

TEST(ExemplarInpainter, FrontWithoutRankablePixelsEndsTheFill) {
    ExemplarInpainter engine;
    engine.prepare(rgba(200, 200, cv::Scalar(50, 60, 70, 255)), blobMask(200, 200, {100, 100}, 30));
    engine.initializeThings();
    engine._confidence.setTo(0);  // no pixel around the hole is trusted
    std::vector<float> reports;
    // The run counts as done even though no pixel could be ranked: the target is emptied and
    // progress still ends at 1.
    EXPECT_TRUE(engine.runLoop([&](float p) { reports.push_back(p); }));
    EXPECT_EQ(cv::countNonZero(engine._targetMask), 0);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), 1.0f);
}

TEST(ExemplarInpainter, MarksOnTheOuterStripsLeaveNothingToFill) {
    ExemplarInpainter engine;
    cv::Mat picture = rgba(64, 64, cv::Scalar(40, 80, 120, 0));  // fully transparent input
    cv::Mat mask = rgba(64, 64, cv::Scalar(0, 0, 0, 255));
    mask.row(0).setTo(cv::Scalar::all(255));
    engine.prepare(picture, mask);
    engine.initializeThings();
    std::vector<float> reports;
    // False says there was nothing to fill, yet progress is reported once, as complete.
    EXPECT_FALSE(engine.runLoop([&](float p) { reports.push_back(p); }));
    EXPECT_EQ(reports, std::vector<float>{1.0f});
    const cv::Mat result = engine.returnImage();
    ASSERT_EQ(result.size(), picture.size());
    cv::Mat expected = picture.clone();
    // Colours come back unchanged, but alpha is 255 although the input was fully transparent.
    expected.setTo(cv::Scalar(40, 80, 120, 255));
    EXPECT_EQ(cv::norm(result, expected, cv::NORM_INF), 0);
}

TEST(ExemplarInpainter, FillsAHoleFromItsSurroundings) {
    // Left half red, right half blue; the hole lies well inside the red half.
    cv::Mat picture = rgba(240, 320, cv::Scalar(200, 30, 30, 255));
    picture(cv::Rect(160, 0, 160, 240)).setTo(cv::Scalar(20, 40, 220, 255));
    // The disc spans columns 45..95, well short of the blue half at 160, so the fill has pure red
    // all around it.
    const cv::Mat mask = blobMask(240, 320, {70, 120}, 25);
    ExemplarInpainter engine;
    engine.prepare(picture, mask);
    engine.initializeThings();
    std::vector<float> reports;
    EXPECT_TRUE(engine.runLoop([&](float p) { reports.push_back(p); }));
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports.front(), 0.0f);
    EXPECT_EQ(reports.back(), 1.0f);
    // Progress may repeat a value but must not go back.
    for (size_t i = 1; i < reports.size(); ++i) EXPECT_GE(reports[i], reports[i - 1]);

    engine.generateInpaintedImage();
    const cv::Mat result = engine.returnImage();
    ASSERT_EQ(result.size(), picture.size());
    std::vector<cv::Mat> channels;
    cv::split(result, channels);
    EXPECT_EQ(cv::countNonZero(channels[3] != 255), 0);
    // Row 120, column 70 is the centre of the hole. Blending equal reds must give exactly that
    // red, without drift from the weights.
    EXPECT_EQ(result.at<cv::Vec4b>(120, 70), cv::Vec4b(200, 30, 30, 255));
    EXPECT_EQ(result.at<cv::Vec4b>(120, 300), cv::Vec4b(20, 40, 220, 255));
}

TEST(ExemplarInpainter, FrontOnTheTargetAreaMatchesTheWholePictureFilters) {
    // The front and the mask derivatives are filtered only around the remaining target;
    // they must equal what filtering the whole working mask gives, step after step.
    cv::Mat picture(300, 400, CV_8UC4);
    cv::randu(picture, cv::Scalar::all(0), cv::Scalar::all(256));
    // Together with the ellipse this makes two separate holes, so the area around the remaining
    // target also holds known pixels between them.
    cv::Mat mask = blobMask(300, 400, {200, 150}, 40);
    cv::ellipse(mask, {120, 200}, {30, 15}, 30, 0, 360, cv::Scalar::all(255), cv::FILLED);
    ExemplarInpainter engine;
    engine.prepare(picture, mask);
    engine.initializeThings();
    for (int step = 0; step < 25 && cv::countNonZero(engine._targetMask) > 0; ++step) {
        engine.updateBorderPointsPriority();
        cv::Mat front;
        // The reference: the same kind of filter over the entire mask, compared before the step
        // changes it.
        cv::Laplacian(engine._targetMask, front, CV_8U, 3, 1, 0, cv::BORDER_REPLICATE);
        ASSERT_EQ(cv::countNonZero(front != engine._borderMask), 0) << "step " << step;
        engine.getTargetLocation();
        cv::Mat sobelX;
        cv::Sobel(engine._targetMask, sobelX, CV_32F, 1, 0, 3, 1, 0, cv::BORDER_REPLICATE);
        // Derivatives are compared on front pixels only; values elsewhere may differ.
        ASSERT_EQ(cv::countNonZero((sobelX != engine._borderSobelX) & (front != 0)), 0) << "step " << step;
        // Fills one patch, so the next round compares against a smaller target.
        engine.run();
    }
}
