/*
 * Finds faces and derives landmark regions from six detector keypoints per face. Both requests go
 * through findFaces, which converts the detector's top-left pixel coordinates into bottom-left
 * normalised ones; landmarksOf then re-expresses the keypoints relative to the face box. The
 * landmarks request detects only when it has no input faces or one of them lacks its six
 * keypoints.
 */
#include "Platform/Vision/FaceDetector.h"
#include "Platform/Vision/VNRequest.h"

#include <algorithm>
#include <cmath>

namespace {

// A view on the image's own memory, with its row stride, not a copy: the image must outlive the
// matrix, and the const_cast holds only as long as the matrix is just read.
cv::Mat pixelsOf(const CGImage& image) {
    return cv::Mat(image.height(), image.width(), CV_8UC4, const_cast<std::uint8_t*>(image.data()), image.bytesPerRow());
}

// Picture pixels (top-left origin) to Vision's normalised picture space (bottom-left origin).
CGPoint normalisedPoint(const cv::Point2f& point, const cv::Size& size) {
    return CGPoint{point.x / size.width, 1.0 - point.y / size.height};
}

std::shared_ptr<VNFaceObservation> observationOf(const DetectedFace& face, const cv::Size& size) {
    const double w = size.width, h = size.height;
    // The origin is the box's lower edge, hence y plus height before the flip. In a picture 200
    // high, a box at y 20 with height 60 ends at 80, so its origin is 1 - 80 / 200 = 0.6 and its
    // height 0.3.
    auto observation = std::make_shared<VNFaceObservation>(
        CGRect{{face.box.x / w, 1.0 - (face.box.y + face.box.height) / h}, {face.box.width / w, face.box.height / h}});
    observation->confidence = face.score;
    for (const cv::Point2f& point : face.keypoints) observation->keypoints.push_back(normalisedPoint(point, size));
    return observation;
}

bool findFaces(const CGImageRef& image, std::vector<std::shared_ptr<VNFaceObservation>>& faces, std::string& error) {
    if (!image) {
        error = "The image has no bitmap.";
        return false;
    }
    // Model failures become an error text here; other exceptions pass through to the caller.
    try {
        const cv::Mat rgba = pixelsOf(*image);
        for (const DetectedFace& face : FaceDetector::faces(rgba)) faces.push_back(observationOf(face, rgba.size()));
    } catch (const MLModelError& failure) {
        error = failure.what();
        return false;
    }
    return true;
}

// Landmark points are normalised to the face box, y up.
struct FaceFrame {
    CGRect box;
    CGPoint place(const CGPoint& picturePoint) const {
        return {(picturePoint.x - box.origin.x) / box.size.width, (picturePoint.y - box.origin.y) / box.size.height};
    }
};

VNFaceLandmarkRegion2DRef region(std::vector<CGPoint> points) {
    return std::make_shared<VNFaceLandmarkRegion2D>(std::move(points));
}

// An eye from its centre: the centre first, then the corners and lids, sized from the
// distance between the eyes, which the detector does not give directly.
VNFaceLandmarkRegion2DRef eyeRegion(const CGPoint& centre, const CGPoint& other) {
    // The vector to the other eye gives both scale and tilt: corners lie along it, lids along its
    // perpendicular. For centre (0.3, 0.6) and other (0.7, 0.6), the corners are at x 0.22 and
    // 0.38 and the lids at y 0.632 and 0.568. Swapping the arguments for the second eye keeps the
    // outer corner first but reverses the order of the lids.
    const double dx = other.x - centre.x, dy = other.y - centre.y;
    const double along = 0.2, across = 0.08;
    return region({centre, {centre.x - dx * along, centre.y - dy * along}, {centre.x - dy * across, centre.y + dx * across},
                   {centre.x + dx * along, centre.y + dy * along}, {centre.x + dy * across, centre.y - dx * across}});
}

std::shared_ptr<VNFaceLandmarks2D> landmarksOf(const VNFaceObservation& face) {
    auto landmarks = std::make_shared<VNFaceLandmarks2D>();
    // The indices below assume the detector's six keypoints. With any other number the landmarks
    // object exists but all its regions are null.
    if (face.keypoints.size() != 6) return landmarks;
    const FaceFrame frame{face.boundingBox};
    std::vector<CGPoint> points;
    for (const CGPoint& point : face.keypoints) points.push_back(frame.place(point));
    // As seen in the picture: the subject's right eye is the picture's left eye.
    const CGPoint left = points[DetectedFace::rightEye], right = points[DetectedFace::leftEye];
    landmarks->allPoints = region(points);
    landmarks->leftEye = eyeRegion(left, right);
    landmarks->rightEye = eyeRegion(right, left);
    landmarks->leftPupil = region({left});
    landmarks->rightPupil = region({right});
    landmarks->nose = region({points[DetectedFace::noseTip]});
    landmarks->outerLips = region({points[DetectedFace::mouthCentre]});
    return landmarks;
}

// The detected face that best covers a given box, for faces that arrive without keypoints.
std::shared_ptr<VNFaceObservation> bestMatch(const CGRect& box, const std::vector<std::shared_ptr<VNFaceObservation>>& found) {
    // Compares by shared area alone, not relative to the boxes' sizes. Stays null when nothing
    // overlaps, and equal areas keep the earlier face.
    std::shared_ptr<VNFaceObservation> best;
    double bestShared = 0;
    for (const auto& face : found) {
        const double x0 = std::max(box.origin.x, face->boundingBox.origin.x);
        const double y0 = std::max(box.origin.y, face->boundingBox.origin.y);
        const double x1 = std::min(box.origin.x + box.size.width, face->boundingBox.origin.x + face->boundingBox.size.width);
        const double y1 = std::min(box.origin.y + box.size.height, face->boundingBox.origin.y + face->boundingBox.size.height);
        // Each side is clamped before multiplying; otherwise two negative gaps, say -0.1 and -0.2,
        // would give a positive area for boxes that don't touch.
        const double shared = std::max(0.0, x1 - x0) * std::max(0.0, y1 - y0);
        if (shared > bestShared) bestShared = shared, best = face;
    }
    return best;
}

}  // namespace

bool VNDetectFaceRectanglesRequest::perform(const CGImageRef& image, std::string& error) {
    results_.reset();
    std::vector<std::shared_ptr<VNFaceObservation>> faces;
    if (!findFaces(image, faces, error)) return false;
    // No faces is still a success: the results are then present but empty, unlike the absent
    // results after a failure.
    results_ = std::vector<VNObservationRef>(faces.begin(), faces.end());
    return true;
}

bool VNDetectFaceLandmarksRequest::perform(const CGImageRef& image, std::string& error) {
    results_.reset();
    // A copy of the list, so filling it with detected faces below leaves the request's inputs as
    // they were for the next run.
    std::vector<std::shared_ptr<VNFaceObservation>> faces = inputFaces_;
    const bool needDetection = faces.empty() || std::any_of(faces.begin(), faces.end(), [](const auto& face) {
                                   return face && face->keypoints.size() != 6;
                               });
    std::vector<std::shared_ptr<VNFaceObservation>> found;
    // One detection serves all incomplete faces. When every given face has its keypoints the
    // picture is not read at all.
    if (needDetection && !findFaces(image, found, error)) return false;
    if (faces.empty()) faces = found;
    std::vector<VNObservationRef> observations;
    for (const auto& input : faces) {
        if (!input) continue;
        // A new observation, so the caller's face gets neither landmarks nor borrowed keypoints.
        // The given box is kept even when the keypoints come from a detected face with a different
        // box, and the landmarks are relative to the given one.
        auto face = std::make_shared<VNFaceObservation>(input->boundingBox);
        face->confidence = input->confidence;
        face->keypoints = input->keypoints;
        // Without an overlapping detection the keypoints stay as they are, and the face is still
        // returned, with null regions.
        if (face->keypoints.size() != 6)
            if (const auto match = bestMatch(face->boundingBox, found)) face->keypoints = match->keypoints;
        face->landmarks = landmarksOf(*face);
        observations.push_back(face);
    }
    results_ = std::move(observations);
    return true;
}
