#pragma once
// One resolution level of the patch engine: the bordered picture and mask and its patch sizes.

#include <opencv2/core.hpp>

struct InpaintInfo {
    cv::Mat image;       // 8-bit RGB, with the 10-pixel border
    cv::Mat targetMask;  // 8-bit, non-zero = to be filled
    int patchSize = 0;
    int halfPatchSize = 0;
    int halfMatchSize = 0;
};
