#pragma once
// A photo of a real person in front of a busy background, for tests where the person mask or
// the face detector must see a person: a footballer mid-kick before a stadium crowd, from
// Debian's opencv-doc samples (installed by scripts/setup).

#include <opencv2/core.hpp>

#include <string>

// Full path of a sample photo by file name.
std::string samplePhotoPath(const std::string& name);

// The photo stretched to width × height, RGBA. Fails the calling test when it is missing.
cv::Mat personPhotoRGBA(int width, int height);

// Where the photo shows these, as fractions of its width and height (origin at the top left).
namespace PersonPhoto {
inline const cv::Point2d face{0.43, 0.33};
inline const cv::Point2d chest{0.44, 0.50};
inline const cv::Point2d crowdTopLeft{0.05, 0.08};
inline const cv::Point2d crowdRight{0.85, 0.30};
inline const cv::Point2d grassBottomLeft{0.10, 0.90};
}  // namespace PersonPhoto
