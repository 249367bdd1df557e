#include "Platform/Vision/FaceFinder.h"
#include "Platform/Vision/VNRequest.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace {

// Detection runs on a copy no larger than this on its long side.
constexpr int kDetectionSide = 800;

struct DetectionPicture {
    cv::Mat grey;
    double scale = 1;  // detection pixels per picture pixel
};

DetectionPicture detectionPicture(const CGImage& image) {
    const cv::Mat rgba(image.height(), image.width(), CV_8UC4, const_cast<std::uint8_t*>(image.data()),
                       image.bytesPerRow());
    DetectionPicture picture;
    const int longSide = std::max(image.width(), image.height());
    picture.scale = longSide > kDetectionSide ? static_cast<double>(kDetectionSide) / longSide : 1.0;
    cv::Mat small = rgba;
    if (picture.scale < 1) cv::resize(rgba, small, cv::Size(), picture.scale, picture.scale, cv::INTER_AREA);
    picture.grey = FaceFinder::greyForDetection(small);
    return picture;
}

CGRect normalisedBox(const cv::Rect& face, const cv::Size& size) {
    const double w = size.width, h = size.height;
    return CGRect{{face.x / w, 1.0 - (face.y + face.height) / h}, {face.width / w, face.height / h}};
}

cv::Rect pixelBox(const CGRect& box, const cv::Size& size) {
    const double w = size.width, h = size.height;
    const int x = static_cast<int>(box.origin.x * w), width = static_cast<int>(box.size.width * w);
    const int height = static_cast<int>(box.size.height * h);
    const int y = static_cast<int>((1.0 - box.origin.y) * h) - height;
    return cv::Rect(x, y, width, height) & cv::Rect(0, 0, size.width, size.height);
}

// Centre first, then the corners and lids, normalised to the face box with y up.
VNFaceLandmarkRegion2DRef eyeRegion(const std::optional<cv::Rect>& eye, const cv::Rect& face) {
    if (!eye || face.empty()) return nullptr;
    auto normalise = [&](double x, double y) {
        return CGPoint{(x - face.x) / face.width, 1.0 - (y - face.y) / face.height};
    };
    const double cx = eye->x + eye->width / 2.0, cy = eye->y + eye->height / 2.0;
    return std::make_shared<VNFaceLandmarkRegion2D>(std::vector<CGPoint>{
        normalise(cx, cy), normalise(eye->x, cy), normalise(cx, eye->y), normalise(eye->br().x, cy),
        normalise(cx, eye->br().y)});
}

std::vector<std::shared_ptr<VNFaceObservation>> findFaces(const DetectionPicture& picture) {
    std::vector<std::shared_ptr<VNFaceObservation>> faces;
    for (const cv::Rect& face : FaceFinder::faces(picture.grey))
        faces.push_back(std::make_shared<VNFaceObservation>(normalisedBox(face, picture.grey.size())));
    return faces;
}

}  // namespace

bool VNDetectFaceRectanglesRequest::perform(const CGImageRef& image, std::string& error) {
    if (!image) {
        error = "The image has no bitmap.";
        return false;
    }
    std::vector<VNObservationRef> observations;
    for (auto& face : findFaces(detectionPicture(*image))) observations.push_back(face);
    results_ = std::move(observations);
    return true;
}

bool VNDetectFaceLandmarksRequest::perform(const CGImageRef& image, std::string& error) {
    if (!image) {
        error = "The image has no bitmap.";
        return false;
    }
    const DetectionPicture picture = detectionPicture(*image);
    const std::vector<std::shared_ptr<VNFaceObservation>> faces = inputFaces_.empty() ? findFaces(picture) : inputFaces_;
    std::vector<VNObservationRef> observations;
    for (const auto& input : faces) {
        auto face = std::make_shared<VNFaceObservation>(input->boundingBox);
        const cv::Rect box = pixelBox(face->boundingBox, picture.grey.size());
        const FaceFinder::Eyes eyes = FaceFinder::eyes(picture.grey, box);
        face->landmarks = std::make_shared<VNFaceLandmarks2D>();
        face->landmarks->leftEye = eyeRegion(eyes.left, box);
        face->landmarks->rightEye = eyeRegion(eyes.right, box);
        observations.push_back(face);
    }
    results_ = std::move(observations);
    return true;
}
