#pragma once
// Results of Vision requests. Coordinates are normalised to 0…1 with the origin at the
// bottom left: bounding boxes relative to the picture, landmark points to the face box.

#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/CoreML/MLFeatureValue.h"
#include "Platform/CoreVideo/CVPixelBuffer.h"

#include <memory>
#include <string>
#include <vector>

class VNObservation {
public:
    virtual ~VNObservation() = default;
    float confidence = 1;
};

class VNFaceLandmarkRegion2D {
public:
    explicit VNFaceLandmarkRegion2D(std::vector<CGPoint> points) : normalizedPoints_(std::move(points)) {}
    const std::vector<CGPoint>& normalizedPoints() const { return normalizedPoints_; }
    size_t pointCount() const { return normalizedPoints_.size(); }

private:
    std::vector<CGPoint> normalizedPoints_;
};

using VNFaceLandmarkRegion2DRef = std::shared_ptr<VNFaceLandmarkRegion2D>;

// Regions the detector does not give are null. This detector gives six points per face: the
// eyes (with their pupils), the nose tip and the mouth centre as regions, and all six, the ear
// tragions included, in allPoints.
struct VNFaceLandmarks2D {
    VNFaceLandmarkRegion2DRef allPoints, faceContour, leftEye, rightEye, leftEyebrow, rightEyebrow, nose, noseCrest,
        medianLine, outerLips, innerLips, leftPupil, rightPupil;
};

class VNFaceObservation : public VNObservation {
public:
    explicit VNFaceObservation(CGRect boundingBox) : boundingBox(boundingBox) {}
    CGRect boundingBox;
    std::shared_ptr<VNFaceLandmarks2D> landmarks;
    // The detector's keypoints, normalised to the picture like the box; the landmarks request
    // reads them instead of detecting the face again. Empty for faces made elsewhere.
    std::vector<CGPoint> keypoints;
};

class VNPixelBufferObservation : public VNObservation {
public:
    VNPixelBufferObservation(CVPixelBufferRef buffer, std::string featureName)
        : pixelBuffer(std::move(buffer)), featureName(std::move(featureName)) {}
    CVPixelBufferRef pixelBuffer;
    std::string featureName;
};

class VNCoreMLFeatureValueObservation : public VNObservation {
public:
    VNCoreMLFeatureValueObservation(std::shared_ptr<MLFeatureValue> value, std::string featureName)
        : featureValue(std::move(value)), featureName(std::move(featureName)) {}
    std::shared_ptr<MLFeatureValue> featureValue;
    std::string featureName;
};

using VNObservationRef = std::shared_ptr<VNObservation>;
