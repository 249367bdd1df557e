#pragma once
// Pictures for the inference tests.

#include "Platform/UIKit/UIImage.h"

#include <opencv2/core.hpp>

// An upright picture of scale 1 over RGBA bytes taken as they are (premultiplied).
UIImageRef pictureFromRGBA(const cv::Mat& rgba, CGFloat scale = 1);
cv::Mat rgbaOf(const UIImage& picture);
// A mask picture (white = marked) with the given pixels marked.
UIImageRef maskWithMarkedPixels(int width, int height, int marked);
// A drawn head and shoulders on a plain background, large enough for the face detector.
cv::Mat drawnPortrait(int width, int height);
