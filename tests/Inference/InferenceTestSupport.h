#pragma once
// Pictures for the inference tests.

#include "Platform/UIKit/UIImage.h"

#include <opencv2/core.hpp>

// An upright picture of scale 1 over RGBA bytes taken as they are (premultiplied).
UIImageRef pictureFromRGBA(const cv::Mat& rgba, CGFloat scale = 1);
cv::Mat rgbaOf(const UIImage& picture);
// A mask picture (white = marked) with the given pixels marked.
UIImageRef maskWithMarkedPixels(int width, int height, int marked);
