#pragma once
// Quick pre-filter of the patch search: rejects candidate windows whose channel
// means or coarse block pattern disagree with the template, from integral images.

#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

class TemplateClassifier {
public:
    // Shares the picture's buffer; the integral images describe it as it is now.
    TemplateClassifier(const cv::Mat& sourceMat, cv::Size templateSize);

    void fillBlocks();
    // mask: 8-bit, non-zero = known pixel; may be empty (all pixels known).
    void initializePruningWithTemplate(const cv::Mat& templ, const cv::Mat& mask);
    // 255 when the window with top-left (x, y) passes, 0 when it is rejected.
    std::uint8_t isCandidate(int x, int y, const cv::Mat& templateMat) const;

    const std::vector<cv::Rect>& blocks() const { return blocks_; }
    const std::vector<cv::Rect>& currentBlocks() const { return currentBlocks_; }
    const cv::Mat& referenceClass() const { return referenceClass_; }
    const cv::Scalar& templMean() const { return templMean_; }

private:
    cv::Mat imageMat_;
    cv::Size templateSize_;
    std::vector<cv::Mat> cumulativeSum_;
    std::vector<cv::Rect> blocks_;
    std::vector<cv::Rect> currentBlocks_;
    cv::Mat referenceClass_;
    cv::Scalar templMean_;
};
