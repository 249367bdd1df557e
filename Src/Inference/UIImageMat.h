#pragma once
// Conversions between pictures and OpenCV matrices, as the patch engine uses them.

#include "Platform/UIKit/UIImage.h"

#include <opencv2/core.hpp>

// The picture's bitmap (orientation not applied) as 8-bit RGBA with premultiplied colours.
// Without alpha the colours stay as composited over black and the fourth byte is 255.
cv::Mat UIImageToMat(const UIImage& image, bool alphaExist = false);
// An opaque picture of scale 1 from an 8-bit matrix of 1 (grey), 3 (RGB) or 4 channels
// (RGB and an ignored fourth byte); nullptr for anything else.
UIImageRef MatToUIImage(const cv::Mat& mat);
