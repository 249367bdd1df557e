/*
 * Rejects windows of a picture that cannot match a template, using sums that cost the same for a
 * window of any size. The constructor builds one integral image per channel and cuts the
 * template's area into blocks. initializePruningWithTemplate then records the template's channel
 * means and whether each block is brighter or darker than them, and has to run before isCandidate,
 * which compares a window with these records.
 */
#include "Src/Inference/TemplateClassifier.h"

#include <opencv2/imgproc.hpp>

#include <cmath>

namespace {

// Sum of one channel over the rectangle at (x, y) of size w × h, from its integral image.
inline int rectSum(const cv::Mat& s, int x, int y, int w, int h) {
    // The integral image has an extra row and column of zeros at the top and left, so x = 0 or y =
    // 0 needs no special case. Its entries must be 32-bit ints, which cv::integral produces for
    // 8-bit input.
    const int* top = s.ptr<int>(y);
    const int* bottom = s.ptr<int>(y + h);
    return bottom[x + w] - top[x + w] - bottom[x] + top[x];
}

}  // namespace

TemplateClassifier::TemplateClassifier(const cv::Mat& sourceMat, cv::Size templateSize)
    : imageMat_(sourceMat), templateSize_(templateSize) {
    std::vector<cv::Mat> channels;
    cv::split(imageMat_, channels);
    cumulativeSum_.resize(channels.size());
    for (size_t i = 0; i < channels.size(); ++i) cv::integral(channels[i], cumulativeSum_[i], -1);
    fillBlocks();
}

void TemplateClassifier::fillBlocks() {
    blocks_.clear();
    const int bw = templateSize_.width / 3;
    const int bh = templateSize_.height / 3;
    // A template under 3 pixels wide or high cannot be cut in three, so it becomes a single block.
    // One block can never exceed the three mismatches isCandidate allows, which leaves the
    // decision to the channel means.
    if (bw == 0 || bh == 0) {
        blocks_.emplace_back(0, 0, templateSize_.width, templateSize_.height);
        return;
    }
    // The last column and row take the remainder so that the blocks cover the template exactly: a
    // width of 7 gives 2, 2 and 3.
    const int lastW = templateSize_.width - 2 * bw;
    const int lastH = templateSize_.height - 2 * bh;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            blocks_.emplace_back(c * bw, r * bh, c == 2 ? lastW : bw, r == 2 ? lastH : bh);
}

void TemplateClassifier::initializePruningWithTemplate(const cv::Mat& templ, const cv::Mat& mask) {
    currentBlocks_ = blocks_;
    if (!mask.empty()) {
        // A block stays only when all its pixels are known, since its mean would otherwise rest on
        // part of its area. The list may end up empty.
        std::vector<cv::Rect> kept;
        kept.reserve(currentBlocks_.size());
        for (const cv::Rect& b : currentBlocks_)
            if (cv::countNonZero(mask(b)) == b.area()) kept.push_back(b);
        currentBlocks_.swap(kept);
    }
    // One row per channel and one column per kept block, in the order of currentBlocks_.
    referenceClass_.create(templ.channels(), static_cast<int>(currentBlocks_.size()), CV_32S);
    templMean_ = mask.empty() ? cv::mean(templ) : cv::mean(templ, mask);
    for (int b = 0; b < static_cast<int>(currentBlocks_.size()); ++b) {
        const cv::Rect& r = currentBlocks_[b];
        const cv::Scalar m = mask.empty() ? cv::mean(templ(r)) : cv::mean(templ(r), mask(r));
        for (int i = 0; i < templ.channels(); ++i)
            referenceClass_.at<int>(i, b) = m[i] > templMean_[i] ? 1 : -1;
    }
}

// The window must lie wholly inside the picture, as rectSum does no bounds check. Channels are
// tested in turn and the first failing one ends the search.
std::uint8_t TemplateClassifier::isCandidate(int x, int y, const cv::Mat& templateMat) const {
    const int w = templateMat.cols;
    const int h = templateMat.rows;
    std::uint8_t answer = 255;
    const int blockCount = static_cast<int>(currentBlocks_.size());
    for (size_t c = 0; c < cumulativeSum_.size() && answer != 0; ++c) {
        answer = 255;
        const cv::Mat& s = cumulativeSum_[c];
        const float tm = static_cast<float>(templMean_[static_cast<int>(c)]);
        const float windowMean = static_cast<float>(rectSum(s, x, y, w, h) / (1.0 * w * h));
        // A difference of exactly 10 still passes: a template mean of 100 accepts window means
        // from 90 to 110.
        if (std::fabs(windowMean - tm) > 10.0) answer = 0;
        // With no kept blocks the matrix has no columns to point into, and only the means are
        // compared.
        const int* reference = blockCount > 0 ? referenceClass_.ptr<int>(static_cast<int>(c)) : nullptr;
        int mismatches = 0;
        for (int b = 0; b < blockCount; ++b) {
            const cv::Rect& r = currentBlocks_[b];
            const float blockMean =
                static_cast<float>(rectSum(s, x + r.x, y + r.y, r.width, r.height) / (1.0 * r.width * r.height));
            // An equal mean counts as -1, the same rule as for the template's blocks. Three
            // mismatches per channel are tolerated and the fourth rejects the window.
            const int sign = blockMean > windowMean ? 1 : -1;
            if (sign != reference[b] && ++mismatches > 3) {
                answer = 0;
                break;
            }
        }
    }
    return answer;
}
