/*
 * Compares the image arithmetic with OpenCV's own results and checks faces, landmarks and person
 * masks at known points of a sample photo. The vision tests build a picture, let a handler perform
 * one or more requests on it, and read the answers back from the requests, casting each
 * observation to its concrete type. Further tests cover loading model files against a digest and
 * turning pictures into model inputs. Random input comes from generators with a fixed seed, so a
 * failure repeats.
 */
#include "Platform/CoreML/MLFeatureValue.h"
#include "Platform/Foundation/SHA256.h"
#include "Platform/Vision/AreaResize.h"
#include "Platform/Vision/GuidedFilter.h"
#include "Platform/Vision/VNRequestHandler.h"
#include "Platform/Vision/VisionModels.h"
#include "tests/Support/FifoInPlace.h"
#include "tests/Support/SamplePhotos.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/ximgproc/edge_filter.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// Opaque pixels of one colour, red first. Resampling can't change such a picture, which lets tests
// expect exact colours.
CGImageRef plainPicture(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < width * height; ++i) pixels.insert(pixels.end(), {r, g, b, 255});
    return CGImage::create(width, height, std::move(pixels));
}

CGImageRef personPicture(int width, int height) {
    const cv::Mat rgba = personPhotoRGBA(width, height);
    // Copies the matrix as a single run of four bytes per pixel, which needs rows without padding
    // between them.
    return CGImage::create(width, height, std::vector<std::uint8_t>(rgba.data, rgba.data + rgba.total() * 4));
}

// Mask byte at a point given as fractions of the picture.
int maskAt(const CVPixelBuffer& mask, cv::Point2d where) {
    // Fractions must stay below 1: at 640 wide, 0.5 gives column 320, but 1.0 would give 640, one
    // past the last.
    const int x = static_cast<int>(where.x * mask.width()), y = static_cast<int>(where.y * mask.height());
    // Rows are stepped by bytesPerRow because a buffer's rows may be longer than its pixels. The
    // first of the pixel's four bytes stands for the mask value.
    return mask.baseAddress()[y * mask.bytesPerRow() + x * 4];
}


}  // namespace

// The spread-out area resize gives OpenCV's bytes: model inputs from photos, odd and one-sample
// results, every channel count, and the cases it hands back to OpenCV (whole factors,
// enlargements, other depths).
TEST(Vision, AreaResizeGivesOpenCvsBytes) {
    struct Case {
        cv::Size from, to;
        int type;
    };
    // 2048 x 1278 to 1024 x 639 is the whole factor of two, 100 to 150 the enlargement, and
    // CV_32FC1 the other depth. 300 x 200 to 300 x 133 shrinks in one direction alone.
    const Case cases[] = {
        {{2048, 1278}, {128, 80}, CV_8UC4},   {{2048, 1278}, {192, 120}, CV_8UC4}, {{2048, 1278}, {256, 256}, CV_8UC4},
        {{1278, 2048}, {144, 256}, CV_8UC4},  {{1500, 1001}, {1024, 683}, CV_8UC4}, {{999, 777}, {37, 5}, CV_8UC3},
        {{640, 481}, {1, 1}, CV_8UC1},        {{33, 700}, {7, 699}, CV_8UC2},       {{300, 200}, {300, 133}, CV_8UC4},
        {{2048, 1278}, {1024, 639}, CV_8UC4}, {{100, 80}, {150, 40}, CV_8UC4},      {{400, 300}, {130, 70}, CV_32FC1},
    };
    cv::RNG random(27);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from.width) + "x" + std::to_string(c.from.height) + " to " +
                     std::to_string(c.to.width) + "x" + std::to_string(c.to.height));
        cv::Mat picture(c.from, c.type);
        // The upper bound is exclusive, so bytes run from 0 to 255.
        random.fill(picture, cv::RNG::UNIFORM, 0, 256);
        cv::Mat expected;
        cv::resize(picture, expected, c.to, 0, 0, cv::INTER_AREA);
        const cv::Mat actual = areaResized(picture, c.to);
        // Size and type are asserted first because cv::norm throws on matrices that don't match.
        ASSERT_EQ(actual.size(), c.to);
        ASSERT_EQ(actual.type(), c.type);
        // The infinity norm is the largest single difference, so zero means that the bytes are
        // identical.
        EXPECT_EQ(cv::norm(actual, expected, cv::NORM_INF), 0);
    }
}

// The banded guided filter against OpenCV's: a photo's grey guide with a soft mask, noise, and
// pictures narrower or shorter than the window, where the mirrored border folds more than once.
// Results within a thousandth, masks made of them within one 8-bit level.
TEST(Vision, GuidedFilterMatchesOpenCvs) {
    struct Case {
        cv::Size size;
        int radius;
    };
    // The window is 2 x radius + 1 wide. Radius 48 gives 97, almost twice the 49 rows of that
    // picture, and radius 8 gives 17 against 5 x 3.
    const Case cases[] = {{{1024, 639}, 8}, {{639, 1024}, 8}, {{257, 131}, 2}, {{100, 49}, 48}, {{5, 3}, 8}, {{1, 200}, 4}, {{64, 1}, 3}};
    cv::RNG random(27);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.width) + "x" + std::to_string(c.size.height) + " r " + std::to_string(c.radius));
        // The mask filled in below is 1 / (1 + e^-2), about 0.88, at the centre and falls to 0.5 a
        // quarter of the longer side away.
        cv::Mat guide, mask(c.size, CV_32F);
        cv::cvtColor(personPhotoRGBA(c.size.width, c.size.height), guide, cv::COLOR_RGBA2GRAY);
        cv::Mat noise(c.size, CV_8U);
        random.fill(noise, cv::RNG::UNIFORM, 0, 40);
        // Half the photo is at most 128 and the noise at most 39 x 3 = 117, so the sum stays
        // within a byte and nothing is clipped.
        guide = guide / 2 + noise * 3;
        // A soft disc of person, as the model's probability looks once enlarged.
        for (int y = 0; y < c.size.height; ++y)
            for (int x = 0; x < c.size.width; ++x)
                mask.at<float>(y, x) = 1.f / (1 + std::exp(std::hypot(x - c.size.width / 2.0, y - c.size.height / 2.0) * 8.0 /
                                                              std::max(c.size.width, c.size.height) - 2));
        // The filter adds eps to the guide's variance. The guide has levels 0 to 255, so 0.01 on a
        // 0 to 1 scale becomes 650.25.
        const double eps = 0.01 * 255 * 255;
        cv::Mat expected, expectedMask, actualMask;
        cv::ximgproc::guidedFilter(guide, mask, expected, c.radius, eps);
        const cv::Mat actual = guidedFiltered(guide, mask, c.radius, eps);
        ASSERT_EQ(actual.size(), c.size);
        EXPECT_LE(cv::norm(actual, expected, cv::NORM_INF), 1e-3);
        expected.convertTo(expectedMask, CV_8U, 255);
        actual.convertTo(actualMask, CV_8U, 255);
        // A thousandth is about a quarter of a level after scaling by 255, enough to tip a
        // rounding to the neighbouring level but no further.
        EXPECT_LE(cv::norm(actualMask, expectedMask, cv::NORM_INF), 1);
    }
}

TEST(Vision, RequestsWithoutBitmapFailAndKeepNoResults) {
    auto faces = std::make_shared<VNDetectFaceRectanglesRequest>();
    std::string error;
    EXPECT_FALSE(VNSequenceRequestHandler().perform({faces}, nullptr, &error));
    EXPECT_FALSE(error.empty());
    // No results at all differs from an empty list, which means that the request ran and found
    // nothing.
    EXPECT_FALSE(faces->results());
}

TEST(Vision, PlainPictureHasNoFaceButAPersonMask) {
    auto faces = std::make_shared<VNDetectFaceRectanglesRequest>();
    auto person = std::make_shared<VNGeneratePersonSegmentationRequest>();
    // One handler runs both requests on the same picture.
    ASSERT_TRUE(VNImageRequestHandler(plainPicture(640, 480, 90, 140, 200)).perform({faces, person}));
    ASSERT_TRUE(faces->results());
    EXPECT_TRUE(faces->results()->empty());
    ASSERT_EQ(person->results()->size(), 1u);
    auto mask = std::dynamic_pointer_cast<VNPixelBufferObservation>(person->results()->front());
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->pixelBuffer->width(), 640u);  // upsampled to the picture
    EXPECT_EQ(mask->pixelBuffer->height(), 480u);
    // Below the middle of the byte range, so the centre counts as background.
    EXPECT_LT(maskAt(*mask->pixelBuffer, {0.5, 0.5}), 128);
}

TEST(Vision, PersonMaskCoversThePersonAndNotTheCrowd) {
    // The shapes differ so that a mask stretched or shifted on its way to or from the model's
    // input would miss the points below.
    for (const cv::Size size : {cv::Size(548, 342), cv::Size(400, 600), cv::Size(1200, 500)}) {  // wide, tall, very wide
        SCOPED_TRACE(size.width);
        auto person = std::make_shared<VNGeneratePersonSegmentationRequest>();
        ASSERT_TRUE(VNImageRequestHandler(personPicture(size.width, size.height)).perform({person}));
        auto mask = std::dynamic_pointer_cast<VNPixelBufferObservation>(person->results()->front());
        ASSERT_EQ(mask->pixelBuffer->width(), static_cast<size_t>(size.width));
        // The limits of 200 and 50 ask for a clear answer at each point while leaving room for
        // soft values.
        EXPECT_GT(maskAt(*mask->pixelBuffer, PersonPhoto::face), 200);
        EXPECT_GT(maskAt(*mask->pixelBuffer, PersonPhoto::chest), 200);
        EXPECT_LT(maskAt(*mask->pixelBuffer, PersonPhoto::crowdTopLeft), 50);
        EXPECT_LT(maskAt(*mask->pixelBuffer, PersonPhoto::crowdRight), 50);
        EXPECT_LT(maskAt(*mask->pixelBuffer, PersonPhoto::grassBottomLeft), 50);
    }
}

TEST(Vision, FacesAndLandmarksOfARealPhoto) {
    const int width = 548, height = 342;
    auto faces = std::make_shared<VNDetectFaceRectanglesRequest>();
    auto landmarks = std::make_shared<VNDetectFaceLandmarksRequest>();
    ASSERT_TRUE(VNImageRequestHandler(personPicture(width, height)).perform({faces, landmarks}));
    ASSERT_EQ(faces->results()->size(), 1u);
    auto face = std::dynamic_pointer_cast<VNFaceObservation>(faces->results()->front());
    ASSERT_TRUE(face);
    EXPECT_FALSE(face->landmarks);  // rectangles only
    // The box holds the face, normalised with the origin at the bottom left.
    const CGRect box = face->boundingBox;
    EXPECT_NEAR(box.origin.x + box.size.width / 2, PersonPhoto::face.x, 0.03);
    // The photo's reference points count from the top and the box from the bottom, so the vertical
    // centre is flipped with 1 - y.
    EXPECT_NEAR(1 - (box.origin.y + box.size.height / 2), PersonPhoto::face.y, 0.04);
    // At 548 pixels wide these limits accept a face of roughly 22 to 82 pixels.
    EXPECT_GT(box.size.width, 0.04);
    EXPECT_LT(box.size.width, 0.15);

    // Found by the landmarks request on its own: eyes level with each other, above the nose,
    // the nose above the mouth, the picture's left eye on the left.
    ASSERT_EQ(landmarks->results()->size(), 1u);
    auto marked = std::dynamic_pointer_cast<VNFaceObservation>(landmarks->results()->front());
    ASSERT_TRUE(marked && marked->landmarks);
    const VNFaceLandmarks2D& l = *marked->landmarks;
    // Stops here if a region is missing, since the lines below dereference them.
    ASSERT_TRUE(l.leftEye && l.rightEye && l.nose && l.outerLips && l.leftPupil && l.rightPupil);
    EXPECT_EQ(l.allPoints->pointCount(), 6u);
    const CGPoint left = l.leftEye->normalizedPoints().front(), right = l.rightEye->normalizedPoints().front();
    const CGPoint nose = l.nose->normalizedPoints().front(), mouth = l.outerLips->normalizedPoints().front();
    EXPECT_LT(left.x, right.x);
    EXPECT_NEAR(left.y, right.y, 0.15);
    // The vertical coordinate grows upwards, so higher in the face means a larger value.
    EXPECT_GT(std::min(left.y, right.y), nose.y);
    EXPECT_GT(nose.y, mouth.y);
    for (const CGPoint& p : {left, right, nose, mouth}) {
        // Normalised points must fall strictly inside the unit square; pixel coordinates would
        // fail here.
        EXPECT_GT(p.x, 0);
        EXPECT_LT(p.x, 1);
        EXPECT_GT(p.y, 0);
        EXPECT_LT(p.y, 1);
    }

    // Faces handed in keep their boxes and gain the landmarks.
    auto handedIn = std::make_shared<VNDetectFaceLandmarksRequest>();
    handedIn->setInputFaceObservations({face});
    ASSERT_TRUE(VNImageRequestHandler(personPicture(width, height)).perform({handedIn}));
    auto kept = std::dynamic_pointer_cast<VNFaceObservation>(handedIn->results()->front());
    // Compared for equality: the box has to be carried over, not detected again. From that box the
    // left eye must come out just where the request found it on its own.
    EXPECT_EQ(kept->boundingBox.origin.x, box.origin.x);
    EXPECT_EQ(kept->landmarks->leftEye->normalizedPoints().front().x, left.x);
}

TEST(Vision, ModelFilesAreCheckedBeforeUse) {
    // A value here would describe a problem, so false means that the installation is complete.
    EXPECT_FALSE(VisionModels::installationProblem());
    const std::string good = std::string(BRELLUM_MODELS_DIR) + "/selfie_segmentation.tflite";
    // The digest is computed from the file itself, so the load below shows that a matching digest
    // is accepted.
    const std::string digest = sha256Hex(contentsOfModelFile(good));
    EXPECT_TRUE(VisionModels::load(good, digest));

    const std::string altered = testing::TempDir() + "altered.tflite";
    std::vector<std::uint8_t> bytes = contentsOfModelFile(good);
    bytes.resize(bytes.size() / 2);
    // The temporary stream closes at the end of this statement, which puts the bytes on disk
    // before load reads them.
    std::ofstream(altered, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    using testing::HasSubstr;
    using testing::ThrowsMessage;
    EXPECT_THAT([&] { VisionModels::load(altered, digest); }, ThrowsMessage<MLModelError>(HasSubstr("altered")));
    // A damaged file whose digest matches is still refused, by the reader.
    EXPECT_THAT([&] { VisionModels::load(altered, sha256Hex(bytes)); }, ThrowsMessage<MLModelError>(HasSubstr("refused")));
    // A missing file has its own message, apart from those for a wrong digest and for damaged
    // content.
    EXPECT_THAT([&] { VisionModels::load("/nonexistent/selfie.tflite", digest); },
                ThrowsMessage<MLModelError>(HasSubstr("missing")));
    // A folder or a FIFO where the file should be is unreadable, and the message says why; the
    // FIFO is not waited on.
    const std::string folder = testing::TempDir() + "folder.tflite", fifo = testing::TempDir() + "fifo.tflite";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(FifoInPlace::make(fifo));
    for (const auto& [path, reason] : {std::pair{folder, "Is a directory"}, std::pair{fifo, "not a regular file"}}) {
        // The path is captured under its own name as a copy because a structured binding can't be
        // captured directly before C++20.
        const auto message = FifoInPlace::withoutAWriter(fifo, [&, path = path]() -> std::string {
            try {
                VisionModels::load(path, digest);
            } catch (const MLModelError& error) {
                return error.what();
            }
            // Reached if nothing is thrown; the empty message then fails the match below.
            return "";
        });
        // An empty optional means that the load was held up waiting for the FIFO to be written to.
        // It is asserted first because the next line dereferences it.
        ASSERT_TRUE(message.has_value()) << path << ": waited for a writer";
        EXPECT_THAT(*message, HasSubstr("Model file unreadable: " + path + ": " + reason));
    }
    std::filesystem::remove(folder);
    std::filesystem::remove(fifo);
    std::remove(altered.c_str());
}

TEST(CoreML, ImageFeaturesStretchAndKeepTheirColours) {
    // The 100 x 50 picture is stretched to the square input without keeping its proportions.
    const auto value = MLFeatureValue::featureValueWithCGImage(plainPicture(100, 50, 10, 20, 30), 32, 32,
                                                               kCVPixelFormatType_32ARGB);
    const CVPixelBufferRef& buffer = value->imageBufferValue();
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->width(), 32u);
    EXPECT_EQ(buffer->height(), 32u);
    const std::uint8_t* argb = buffer->baseAddress();
    // Alpha comes first in this format, so the bytes are 255, 10, 20, 30; the conversion back
    // below has to move alpha to the end again.
    EXPECT_EQ(std::vector<int>(argb, argb + 4), (std::vector<int>{255, 10, 20, 30}));
    const CGImageRef back = CGImageFromPixelBuffer(buffer);
    ASSERT_TRUE(back);
    EXPECT_EQ(std::vector<int>(back->data(), back->data() + 4), (std::vector<int>{10, 20, 30, 255}));
    // A null picture or an absent model raises an exception instead of giving back an empty value.
    EXPECT_THROW(MLFeatureValue::featureValueWithCGImage(nullptr, 32, 32, kCVPixelFormatType_32ARGB), MLModelError);
    EXPECT_THROW(MLModel::modelWithContentsOfURL("/nonexistent.mlmodelc"), MLModelError);
}
