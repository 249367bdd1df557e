#pragma once
// OpenCV's area resize (INTER_AREA) of an 8-bit picture, with the same weights and the same float
// sums, so the result is the same bytes, but spread over all the rows of the result: OpenCV
// gives a small result, such as a model's input, one thread, which left a 2048-pixel photo's
// reduction to 128 pixels at several milliseconds. Internal to the Vision stand-in.

#include <opencv2/core.hpp>

// The picture at the size; anything but an 8-bit reduction by a fractional factor goes to
// cv::resize itself.
cv::Mat areaResized(const cv::Mat& picture, cv::Size size);
