/*
 * Checks how TemplateClassifier rules out picture positions that cannot match a template. The
 * constructor takes the picture and the template size, initializePruningWithTemplate then picks
 * the usable blocks and their reference signs, and isCandidate(x, y, templ) answers 255 or 0. A
 * window has to pass two tests: its channel means may differ from the template's by at most 10,
 * and at most three blocks may lie on the wrong side of the mean. Small synthetic pictures let a
 * test trip one of these at a time.
 */
#include "Src/Inference/TemplateClassifier.h"

#include <gtest/gtest.h>

namespace {

const cv::Size kTemplate(7, 7);

cv::Mat uniform(int rows, int cols, cv::Scalar value) { return cv::Mat(rows, cols, CV_8UC3, value); }

// A 7 × 7 window whose mean is exactly `base` per channel: the top six blocks are
// brighter (+15), the bottom three darker (−20), so no block sits on the mean.
cv::Mat pattern(cv::Scalar base) {
    cv::Mat m(7, 7, CV_8UC3);
    // Four rows at +15 and three at −20 cancel out: 28 × 15 = 21 × 20 = 420. The base must stay
    // between 20 and 240, or the bytes would saturate and shift the mean.
    m.rowRange(0, 4).setTo(base + cv::Scalar::all(15));
    m.rowRange(4, 7).setTo(base - cv::Scalar::all(20));
    return m;
}

}  // namespace

TEST(TemplateClassifier, BuildsNineBlocksForASevenBySevenTemplate) {
    TemplateClassifier classifier(uniform(20, 20, cv::Scalar(1, 2, 3)), kTemplate);
    // A side of 7 is split as 7 / 3 = 2 with remainder 1, and the last column and row take the
    // remainder: 2, 2, 3. Blocks are listed row by row.
    const std::vector<cv::Rect> expected = {{0, 0, 2, 2}, {2, 0, 2, 2}, {4, 0, 3, 2}, {0, 2, 2, 2}, {2, 2, 2, 2},
                                            {4, 2, 3, 2}, {0, 4, 2, 3}, {2, 4, 2, 3}, {4, 4, 3, 3}};
    EXPECT_EQ(classifier.blocks(), expected);
}

TEST(TemplateClassifier, UsesOneBlockForTemplatesUnderThreePixels) {
    // A side of 2 cannot be cut into three parts of at least one pixel, so the whole template
    // becomes one block, even if the other side is long enough.
    for (cv::Size size : {cv::Size(2, 7), cv::Size(7, 2)}) {
        TemplateClassifier classifier(uniform(20, 20, cv::Scalar(0, 0, 0)), size);
        ASSERT_EQ(classifier.blocks().size(), 1u);
        EXPECT_EQ(classifier.blocks()[0], cv::Rect(cv::Point(), size));
    }
}

TEST(TemplateClassifier, KeepsOnlyWhollyKnownBlocks) {
    TemplateClassifier classifier(uniform(20, 20, cv::Scalar(0, 0, 0)), kTemplate);
    const cv::Mat templ = pattern(cv::Scalar(50, 60, 70));

    // An empty mask means that the whole template is known.
    classifier.initializePruningWithTemplate(templ, cv::Mat());
    EXPECT_EQ(classifier.currentBlocks().size(), 9u);
    EXPECT_EQ(classifier.referenceClass().cols, 9);
    // One row per channel and one column per kept block: 1 for a block brighter than the mean, −1
    // for a darker one.
    EXPECT_EQ(classifier.referenceClass().at<int>(2, 0), 1);
    EXPECT_EQ(classifier.referenceClass().at<int>(2, 8), -1);

    cv::Mat holes(7, 7, CV_8U, cv::Scalar(255));
    // One unknown pixel in a block is enough to drop it, so nine holes leave no block. The
    // reference still has its three rows.
    for (const cv::Rect& b : classifier.blocks()) holes.at<uchar>(b.y, b.x) = 0;
    classifier.initializePruningWithTemplate(templ, holes);
    EXPECT_TRUE(classifier.currentBlocks().empty());
    EXPECT_EQ(classifier.referenceClass().cols, 0);
    EXPECT_EQ(classifier.referenceClass().rows, 3);

    cv::Mat oneHole(7, 7, CV_8U, cv::Scalar(255));
    // The last pixel belongs to the ninth block alone, so eight remain.
    oneHole.at<uchar>(6, 6) = 0;
    classifier.initializePruningWithTemplate(templ, oneHole);
    EXPECT_EQ(classifier.currentBlocks().size(), 8u);
}

TEST(TemplateClassifier, MeanTestAcceptsUpToTenInclusive) {
    const cv::Mat templ = pattern(cv::Scalar::all(100));
    for (auto [offset, passes] : {std::pair{10, true}, {-10, true}, {11, false}, {-11, false}}) {
        cv::Mat picture = uniform(20, 20, cv::Scalar::all(0));
        // The offset shifts the whole pattern, so the block signs still agree and the mean test
        // alone decides. The rectangle's x and y match the position given to isCandidate.
        pattern(cv::Scalar::all(100 + offset)).copyTo(picture(cv::Rect(3, 4, 7, 7)));
        TemplateClassifier classifier(picture, kTemplate);
        classifier.initializePruningWithTemplate(templ, cv::Mat());
        EXPECT_EQ(classifier.isCandidate(3, 4, templ) != 0, passes) << offset;
    }
}

TEST(TemplateClassifier, MaskWithoutKnownPixelsComparesAgainstZeroMeans) {
    const cv::Mat templ = uniform(7, 7, cv::Scalar::all(200));
    const cv::Mat none = cv::Mat::zeros(7, 7, CV_8U);
    TemplateClassifier dark(uniform(20, 20, cv::Scalar::all(10)), kTemplate);
    // With no known pixel the template's 200 is ignored and its mean is taken as 0. No blocks are
    // left to compare, so a window of 10 just passes and one of 11 fails.
    dark.initializePruningWithTemplate(templ, none);
    EXPECT_EQ(dark.templMean()[0], 0.0);
    EXPECT_EQ(dark.isCandidate(0, 0, templ), 255);
    TemplateClassifier light(uniform(20, 20, cv::Scalar::all(11)), kTemplate);
    light.initializePruningWithTemplate(templ, none);
    EXPECT_EQ(light.isCandidate(0, 0, templ), 0);
}

TEST(TemplateClassifier, RejectsOnTheFourthBlockMismatch) {
    const cv::Mat templ = pattern(cv::Scalar::all(100));
    const std::vector<cv::Rect> grid = TemplateClassifier(templ, kTemplate).blocks();
    // These are 2 × 2 blocks; blocks 2 and 5 are bright as well but 3 pixels wide, and would lower
    // the mean by more.
    const int flippable[] = {0, 1, 3, 4};  // bright blocks of equal area
    for (int mismatches = 0; mismatches <= 4; ++mismatches) {
        cv::Mat window = templ.clone();
        // Darkened bright blocks fall below the window mean (at least 90.2 here).
        for (int i = 0; i < mismatches; ++i) window(grid[flippable[i]]).setTo(cv::Scalar::all(85));
        TemplateClassifier classifier(window, kTemplate);
        classifier.initializePruningWithTemplate(templ, cv::Mat());
        // The blocks are wrong in all three channels at once and three of them still pass, so
        // mismatches are not added up over the channels.
        EXPECT_EQ(classifier.isCandidate(0, 0, templ) != 0, mismatches <= 3) << mismatches << " mismatches";
    }
}

TEST(TemplateClassifier, StopsAtTheFirstFailingChannel) {
    const cv::Mat templ = pattern(cv::Scalar(100, 100, 100));
    // One window is off by 60 in the first channel, the other in the last. Either is enough to
    // reject it, though the remaining two channels match exactly.
    for (cv::Scalar windowBase : {cv::Scalar(40, 100, 100), cv::Scalar(100, 100, 40)}) {
        TemplateClassifier classifier(pattern(windowBase), kTemplate);
        classifier.initializePruningWithTemplate(templ, cv::Mat());
        EXPECT_EQ(classifier.isCandidate(0, 0, templ), 0);
    }
    TemplateClassifier same(pattern(cv::Scalar(100, 100, 100)), kTemplate);
    same.initializePruningWithTemplate(templ, cv::Mat());
    EXPECT_EQ(same.isCandidate(0, 0, templ), 255);
}

TEST(TemplateClassifier, KeepsDescribingThePictureAsItWasBuilt) {
    cv::Mat picture = uniform(20, 20, cv::Scalar::all(50));
    const cv::Mat templ = pattern(cv::Scalar::all(50));
    templ.copyTo(picture(cv::Rect(2, 2, 7, 7)));
    // The sums must be taken here. Read later, the picture would have a mean of 200 against the
    // template's 50, and the window would be rejected.
    TemplateClassifier classifier(picture, kTemplate);
    picture.setTo(cv::Scalar::all(200));  // shared buffer changes; the integral images do not
    classifier.initializePruningWithTemplate(templ, cv::Mat());
    EXPECT_EQ(classifier.isCandidate(2, 2, templ), 255);
}
