#pragma once
// Faces and eyes from OpenCV's cascade classifiers (Debian's opencv-data), in pixels of
// the picture given. Internal to the Vision stand-in.

#include <opencv2/core.hpp>

#include <optional>
#include <vector>

namespace FaceFinder {

// Grey, contrast-equalised copy of an RGBA picture for the detectors.
cv::Mat greyForDetection(const cv::Mat& rgba);
// Faces, largest first.
std::vector<cv::Rect> faces(const cv::Mat& grey);
struct Eyes {
    std::optional<cv::Rect> left, right;  // as seen in the picture
};
Eyes eyes(const cv::Mat& grey, const cv::Rect& face);

}  // namespace FaceFinder
