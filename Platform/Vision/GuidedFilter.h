#pragma once
// The guided filter of a float picture by an 8-bit grey guide, as cv::ximgproc::guidedFilter
// computes it (box means over (2r + 1)² samples with mirrored borders), in two passes of running
// sums over bands of rows on all cores. OpenCV's runs its box filters one after another on one
// thread and keeps a dozen full-size temporaries. Internal to the Vision stand-in.

#include <opencv2/core.hpp>

// CV_32F result of src's size; guide is CV_8UC1 of the same size, src CV_32FC1.
cv::Mat guidedFiltered(const cv::Mat& guide, const cv::Mat& src, int radius, double eps);
