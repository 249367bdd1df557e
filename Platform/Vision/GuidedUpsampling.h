#pragma once
// The model's person probability brought to the picture's size along the photo's own edges: a
// grey guide of the picture at the working size, the probability enlarged to it, the guided
// filter, and its 8-bit result enlarged to the picture. Internal to the Vision stand-in.

#include <opencv2/core.hpp>

namespace GuidedUpsampling {

// CV_8U mask of rgba's size (CV_8UC4) from probability (CV_32FC1, values in [0, 1]), filtered
// at `working` (at most the picture's size) with box windows of (2 radius + 1)² samples and
// regularisation eps in squared 8-bit guide units. Three passes over bands of rows on all cores:
// the grey guide and the enlarged probability, the lines that fit them, and the mask with its
// enlargement; the buffers are kept between runs.
cv::Mat upsampled(const cv::Mat& rgba, const cv::Mat& probability, cv::Size working, int radius, double eps);
// With the row steps for AVX2 or for any processor (tests compare both).
cv::Mat upsampled(const cv::Mat& rgba, const cv::Mat& probability, cv::Size working, int radius, double eps, bool wide);

// The same, one whole picture per step with OpenCV's resizes and conversions and the banded
// guided filter: what the fused passes must give, within one level.
cv::Mat upsampledStepByStep(const cv::Mat& rgba, const cv::Mat& probability, cv::Size working, int radius, double eps);

}  // namespace GuidedUpsampling
