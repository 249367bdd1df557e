/*
 * Runs two Vision passes over a bitmap: face rectangles first, then landmarks for the faces just
 * found, whose results are stored through setDetectedFaces. The const queries read that stored
 * list, so they describe the last bitmap that went through the landmark pass and have no answer
 * before it. The request objects live as long as the detector and carry input and results from one
 * pass to the next.
 */
#include "Src/Inference/FaceDetection.h"

#include "Platform/Foundation/Log.h"
#include "Platform/Vision/VNRequestHandler.h"

#include <cmath>

FaceDetection::FaceDetection()
    : faceDetection_(std::make_shared<VNDetectFaceRectanglesRequest>()),
      faceLandmarks_(std::make_shared<VNDetectFaceLandmarksRequest>()),
      faceLandmarksDetectionRequest_(std::make_unique<VNSequenceRequestHandler>()),
      faceDetectionRequest_(std::make_unique<VNSequenceRequestHandler>()) {
    Log::print("Face Detection initialized!");
}

FaceDetection::~FaceDetection() { Log::print("Face Detection deinitialized!"); }

bool FaceDetection::detectFace(const CGImageRef& bitmap) {
    faceDetectionRequest_->perform({faceDetection_}, bitmap);  // a failure means no results
    const auto& results = faceDetection_->results();
    if (!results || results->empty()) return false;
    Faces faces;
    for (const VNObservationRef& observation : *results)
        if (auto face = std::dynamic_pointer_cast<VNFaceObservation>(observation)) faces.push_back(face);
    // Must come before detectLandmarks: the request then works on these rectangles instead of
    // searching the bitmap for faces itself.
    faceLandmarks_->setInputFaceObservations(faces);
    detectLandmarks(bitmap);
    return true;
}

void FaceDetection::detectLandmarks(const CGImageRef& bitmap) {
    faceLandmarksDetectionRequest_->perform({faceLandmarks_}, bitmap);
    const auto& results = faceLandmarks_->results();
    if (!results) {
        // Clears the faces kept from an earlier bitmap, so that the queries cannot answer from
        // them.
        setDetectedFaces(std::nullopt);
        return;
    }
    Faces faces;
    for (const VNObservationRef& observation : *results)
        if (auto face = std::dynamic_pointer_cast<VNFaceObservation>(observation)) faces.push_back(face);
    setDetectedFaces(std::move(faces));
}

namespace {

VNFaceLandmarkRegion2DRef region(const VNFaceLandmarks2D& landmarks, FaceComponents component) {
    switch (component) {
        case FaceComponents::allPoints: return landmarks.allPoints;
        case FaceComponents::faceContour: return landmarks.faceContour;
        case FaceComponents::leftEye: return landmarks.leftEye;
        case FaceComponents::rightEye: return landmarks.rightEye;
        case FaceComponents::leftEyebrow: return landmarks.leftEyebrow;
        case FaceComponents::rightEyebrow: return landmarks.rightEyebrow;
        case FaceComponents::nose: return landmarks.nose;
        case FaceComponents::noseCrest: return landmarks.noseCrest;
        case FaceComponents::medianLine: return landmarks.medianLine;
        case FaceComponents::outerLips: return landmarks.outerLips;
        case FaceComponents::innerLips: return landmarks.innerLips;
        case FaceComponents::leftPupil: return landmarks.leftPupil;
        case FaceComponents::rightPupil: return landmarks.rightPupil;
    }
    return nullptr;
}

}  // namespace

std::optional<std::vector<CGPoint>> FaceDetection::landmarkPoints(FaceComponents component, size_t index) const {
    // Read through the virtual getter, so a subclass that overrides it also decides what the
    // queries below see.
    const auto& faces = detectedFaces();
    if (!faces || index >= faces->size()) return std::nullopt;
    const auto& face = (*faces)[index];
    if (!face || !face->landmarks) return std::nullopt;
    const VNFaceLandmarkRegion2DRef points = region(*face->landmarks, component);
    if (!points) return std::nullopt;
    return points->normalizedPoints();
}

std::optional<CGRect> FaceDetection::faceBoundingBox(size_t index) const {
    const auto& faces = detectedFaces();
    if (!faces || index >= faces->size() || !(*faces)[index]) return std::nullopt;
    return (*faces)[index]->boundingBox;
}

double FaceDetection::eyeLineAngle() const {
    const auto left = landmarkPoints(FaceComponents::leftEye, 0);
    const auto right = landmarkPoints(FaceComponents::rightEye, 0);
    if (!left || !right) return 0;
    // A region that is present but has no points counts as the origin, while a missing region has
    // already ended in 0.
    const CGPoint p1 = left->empty() ? CGPoint{0, 0} : left->front();
    const CGPoint p2 = right->empty() ? CGPoint{0, 0} : right->front();
    // atan2 gives -180 to 180 degrees; adding 360 and taking it off again from 360 upwards brings
    // that into [0, 360). From (0.3, 0.6) to (0.6, 0.3) it is -45, which becomes 315; a level line
    // gives 0, then 360, then 0 again.
    double angle = std::atan2(p2.y - p1.y, p2.x - p1.x) * (180.0 / M_PI) + 360.0;
    if (angle >= 360) angle -= 360;
    return angle;
}
