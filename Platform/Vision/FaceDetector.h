#pragma once
// Faces with six keypoints from the trained short- and full-range face detectors: the picture
// is letterboxed into the model's square input, the anchors decode boxes and keypoints, scores
// pass a sigmoid at 0.5, and weighted non-maximum suppression at IoU 0.3 merges the overlapping
// detections. Internal to the Vision stand-in.

#include <opencv2/core.hpp>

#include <array>
#include <vector>

struct DetectedFace {
    enum Keypoint { rightEye, leftEye, noseTip, mouthCentre, rightEarTragion, leftEarTragion };
    cv::Rect2f box;  // picture pixels, origin at the top left
    // The subject's right eye first: for an upright face it is the eye on the picture's left.
    std::array<cv::Point2f, 6> keypoints;
    float score = 0;
};

namespace FaceDetector {

// Faces in an RGBA picture, most confident first: the short-range model, then the full-range
// one when the first finds nothing. Throws MLModelError when a model cannot be loaded.
std::vector<DetectedFace> faces(const cv::Mat& rgba);

}  // namespace FaceDetector
