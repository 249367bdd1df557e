#include "Src/Inference/FaceDetection.h"
#include "tests/Inference/InferenceTestSupport.h"
#include "tests/Support/SamplePhotos.h"
#include "tests/Services/ServicesTestSupport.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>

namespace {

// One face whose eyes have the given first points (absent = region missing).
FaceDetection::Faces faceWithEyes(std::optional<CGPoint> left, std::optional<CGPoint> right) {
    auto face = std::make_shared<VNFaceObservation>(CGRect{{0.25, 0.25}, {0.5, 0.5}});
    face->landmarks = std::make_shared<VNFaceLandmarks2D>();
    if (left) face->landmarks->leftEye = std::make_shared<VNFaceLandmarkRegion2D>(std::vector<CGPoint>{*left, {0, 0}});
    if (right) face->landmarks->rightEye = std::make_shared<VNFaceLandmarkRegion2D>(std::vector<CGPoint>{*right});
    return {face};
}

}  // namespace

TEST(FaceDetection, EyeLineAngleFollowsTheEyes) {
    struct Case {
        std::optional<CGPoint> left, right;
        double angle;
    };
    const double tilt = 5 * M_PI / 180;
    const Case cases[] = {
        {CGPoint{0.3, 0.6}, CGPoint{0.7, 0.6}, 0},                                       // level
        {CGPoint{0.3, 0.6}, CGPoint{0.3 + 0.4 * std::cos(tilt), 0.6 + 0.4 * std::sin(tilt)}, 5},  // right eye higher
        {CGPoint{0.3, 0.6}, CGPoint{0.3 + 0.4 * std::cos(tilt), 0.6 - 0.4 * std::sin(tilt)}, 355},
        {CGPoint{0.7, 0.6}, CGPoint{0.3, 0.6}, 180},
        {std::nullopt, CGPoint{0.7, 0.6}, 0},  // one eye missing
        {CGPoint{0.3, 0.6}, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        FaceDetection detection;
        detection.setDetectedFaces(faceWithEyes(c.left, c.right));
        EXPECT_NEAR(detection.eyeLineAngle(), c.angle, 1e-9);
    }
}

TEST(FaceDetection, QueriesAnswerAbsentWithoutFaces) {
    FaceDetection detection;
    EXPECT_FALSE(detection.faceBoundingBox(0));
    EXPECT_FALSE(detection.landmarkPoints(FaceComponents::leftEye, 0));
    EXPECT_EQ(detection.eyeLineAngle(), 0);
    // An empty list, or an index past it, answers absent instead of reading past the list.
    detection.setDetectedFaces(FaceDetection::Faces{});
    EXPECT_FALSE(detection.faceBoundingBox(0));
    EXPECT_EQ(detection.eyeLineAngle(), 0);
    detection.setDetectedFaces(faceWithEyes(CGPoint{0.3, 0.6}, CGPoint{0.7, 0.6}));
    EXPECT_FALSE(detection.faceBoundingBox(1));
    EXPECT_FALSE(detection.landmarkPoints(FaceComponents::nose, 0));
    EXPECT_EQ(detection.landmarkPoints(FaceComponents::leftEye, 0)->size(), 2u);
}

TEST(FaceDetection, FindsTheFaceInAPhotoAndNotInAPlainPicture) {
    ConsoleCapture console;
    {
        FaceDetection detection;
        const cv::Mat plain(480, 640, CV_8UC4, cv::Scalar(120, 160, 90, 255));
        EXPECT_FALSE(detection.detectFace(pictureFromRGBA(plain)->cgImage()));
        EXPECT_FALSE(detection.faceBoundingBox(0));

        ASSERT_TRUE(detection.detectFace(pictureFromRGBA(personPhotoRGBA(640, 480))->cgImage()));
        const auto box = detection.faceBoundingBox(0);
        ASSERT_TRUE(box);
        // y counts from the bottom.
        EXPECT_NEAR(box->origin.x + box->size.width / 2, PersonPhoto::face.x, 0.04);
        EXPECT_NEAR(box->origin.y + box->size.height / 2, 1 - PersonPhoto::face.y, 0.05);
        // The eyes and mouth come from the detector's keypoints; the head is only slightly tilted.
        ASSERT_TRUE(detection.landmarkPoints(FaceComponents::nose, 0));
        ASSERT_TRUE(detection.landmarkPoints(FaceComponents::outerLips, 0));
        const double tilt = detection.eyeLineAngle();
        EXPECT_TRUE(tilt < 30 || tilt > 330) << tilt;

        // A later miss keeps the faces found before.
        EXPECT_FALSE(detection.detectFace(pictureFromRGBA(plain)->cgImage()));
        EXPECT_TRUE(detection.faceBoundingBox(0));
    }
    EXPECT_TRUE(console.contains("Face Detection initialized!"));
    EXPECT_TRUE(console.contains("Face Detection deinitialized!"));
}

TEST(FaceDetection, EyeLineFollowsATurnedPhoto) {
    // The eyes come from the detector's keypoints, so turning the photo turns the eye line
    // by the same angle (counter-clockwise in the picture is positive with y up).
    // Head and shoulders cut from the photo and enlarged, so the face fills a good part of it.
    cv::Mat upright;
    const cv::Rect head(140, 40, 200, 240);
    cv::resize(personPhotoRGBA(548, 342)(head), upright, cv::Size(500, 600), 0, 0, cv::INTER_CUBIC);
    const cv::Point2f face((PersonPhoto::face.x * 548 - head.x) * 2.5f, (PersonPhoto::face.y * 342 - head.y) * 2.5f);
    auto angleOf = [](const cv::Mat& rgba) {
        FaceDetection detection;
        EXPECT_TRUE(detection.detectFace(pictureFromRGBA(rgba)->cgImage()));
        return detection.eyeLineAngle();
    };
    const double base = angleOf(upright);
    for (const double turn : {20.0, -25.0}) {
        SCOPED_TRACE(turn);
        cv::Mat turned;
        cv::warpAffine(upright, turned, cv::getRotationMatrix2D(face, turn, 1.0), upright.size(), cv::INTER_LINEAR,
                       cv::BORDER_REPLICATE);
        const double change = std::remainder(angleOf(turned) - base, 360.0);
        EXPECT_NEAR(change, turn, 7);
    }
}
