#pragma once
// The person probability of a picture from the trained selfie-segmentation model (its
// landscape variant for wide pictures), brought to the picture's size by a guided filter that
// lets the edge follow the photo's own edges. Internal to the Vision stand-in.

#include <opencv2/core.hpp>

namespace PersonSegmenter {

struct Timing {
    double inferenceMs = 0, upsamplingMs = 0;
    double upsamplingProcessorMs = 0;  // processor time of every thread of the process meanwhile
};

// CV_8U mask of the RGBA picture's size, 255 on the person. Throws MLModelError when the
// model cannot be loaded.
cv::Mat personMask(const cv::Mat& rgba, Timing* timing = nullptr);

}  // namespace PersonSegmenter
