#pragma once
// Finds faces and their landmarks in a bitmap and answers questions about them.
// Coordinates are normalised with the origin at the bottom left.

#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/Vision/VNObservation.h"

#include <memory>
#include <optional>
#include <vector>

class VNDetectFaceRectanglesRequest;
class VNDetectFaceLandmarksRequest;
class VNSequenceRequestHandler;

enum class FaceComponents {
    allPoints, faceContour, leftEye, rightEye, leftEyebrow, rightEyebrow, nose, noseCrest, medianLine, outerLips,
    innerLips, leftPupil, rightPupil,
};

class FaceDetection {
public:
    using Faces = std::vector<std::shared_ptr<VNFaceObservation>>;

    FaceDetection();
    virtual ~FaceDetection();

    // Whether a face was found; on success the faces with their landmarks are kept.
    virtual bool detectFace(const CGImageRef& bitmap);
    virtual void detectLandmarks(const CGImageRef& bitmap);

    // Absent without detected faces, for an index past them, or when the region is missing.
    std::optional<std::vector<CGPoint>> landmarkPoints(FaceComponents component, size_t index) const;
    std::optional<CGRect> faceBoundingBox(size_t index) const;
    // Degrees in [0, 360) of the line from the first left-eye point to the first right-eye point of face 0.
    double eyeLineAngle() const;

    virtual const std::optional<Faces>& detectedFaces() const { return detectedFaces_; }
    virtual void setDetectedFaces(std::optional<Faces> faces) { detectedFaces_ = std::move(faces); }

private:
    std::shared_ptr<VNDetectFaceRectanglesRequest> faceDetection_;
    std::shared_ptr<VNDetectFaceLandmarksRequest> faceLandmarks_;
    std::unique_ptr<VNSequenceRequestHandler> faceLandmarksDetectionRequest_;
    std::unique_ptr<VNSequenceRequestHandler> faceDetectionRequest_;
    std::optional<Faces> detectedFaces_;
};
