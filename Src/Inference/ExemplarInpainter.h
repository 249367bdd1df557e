#pragma once
// The matrix side of the basic-mode removal engine: exemplar-based inpainting at a
// quarter of the resolution, with every filled patch accumulated at full resolution.
// ImageInpaint wraps it with pictures, a worker queue and a delegate.

#include "Src/Inference/InpaintInfo.h"
#include "Src/Inference/TemplateClassifier.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ExemplarInpainter {
public:
    static constexpr int kBorder = 10;

    // Takes 8-bit RGBA picture and mask of one size (as UIImageToMat gives them) and
    // builds both levels.
    void prepare(const cv::Mat& pictureRGBA, const cv::Mat& maskRGBA);
    void initializeThings();
    // Fills until no working pixel remains; progress goes to the callback before every step.
    // Answers whether a composition is due (false when there was nothing to fill).
    bool runLoop(const std::function<void(float)>& progress);
    // The finished picture without its border, RGBA with opaque alpha.
    cv::Mat returnImage();

    // One fill step and its parts.
    void run();
    void updateBorderPointsPriority();
    // Absent when no front pixel has a positive priority.
    std::optional<cv::Point> getTargetLocation();
    cv::Point getSourceLocationForLocation(cv::Point target, bool shouldUseFilter);
    void propagateFromPoint(cv::Point target, cv::Point source);
    void updateWeightSourcePoint(cv::Point source, cv::Point target);
    void generateInpaintedImage();

    static float getSearchSpaceForRegion(int remaining);
    static cv::Mat centeredPatch(const cv::Mat& mat, int centerY, int centerX, int halfPatchSize);
    static bool isPointInside(cv::Point p, int rowCount, int colCount);
    static float distanceFromPoint(cv::Point a, cv::Point b);
    static std::string getStringFromPoint(cv::Point p);
    static cv::Point getPointFromString(const std::string& text);
    // L1 distance of two 7 × 7 RGB windows over the known pixels, as cv::norm(NORM_L1, mask) counts it.
    static float maskedL1(const cv::Mat& templ, const cv::Mat& window, const cv::Mat& known);

    // The source recorded for a filled target centre, as point text; absent when none was recorded.
    std::optional<std::string> replacedPoint(cv::Point target) const;
    void setReplacedPoint(cv::Point target, cv::Point source);
    // Call after changing _targetMask from outside the fill steps.
    void targetMaskChanged();

    InpaintInfo info;
    InpaintInfo largeInfo;
    std::unique_ptr<TemplateClassifier> templateClassifier;
    cv::Mat _image, _targetMask, _sourceMask, _borderMask;
    cv::Mat iso_illuminanceX, iso_illuminanceY, _confidence;
    cv::Mat _borderSobelX, _borderSobelY;
    cv::Mat weight, weightCount;
    int stX = 0, stY = 0, edX = 0, edY = 0;
    int searchSpace = 64;

private:
    void allocateAccumulators();
    void updateActiveRect();
    int remainingTargetCount() const;
    cv::Rect scanRect() const;

    // Zeroed lazily by the system (calloc), so that pages no patch reaches are never touched.
    struct FreeDeleter {
        void operator()(void* p) const;
    };
    std::unique_ptr<float, FreeDeleter> weightBuffer_, weightCountBuffer_;
    // Full-resolution area that accumulation can reach: the working target, scaled up and
    // grown by the accumulation window. Composition visits only this area.
    cv::Rect accumulationRect_;
    // Recorded source per working pixel (CV_32SC2); (-2, -2) = no entry, (-1, -1) = none found.
    cv::Mat replaced_;
    // Bounding box of the remaining target, grown by one pixel: outside it the front,
    // the mask derivatives and the target are all zero, so the scans may skip it.
    cv::Rect activeRect_;
    cv::Rect frontRect_;
    // Scratch of the source search, reused across steps.
    std::vector<cv::Point> knownOffsets_;
    std::vector<int> knownValues_;
    std::vector<int> knownByteOffsets_;
    std::vector<float> candidateDistances_;
    std::vector<cv::Point> candidatePoints_;
};
