#include "Platform/Vision/FaceFinder.h"
#include "Platform/Vision/VNRequest.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace {

// GrabCut runs on a copy of this long side; the mask comes out at that size.
constexpr int kSegmentationSide = 320;

// Seeds GrabCut with the face: the face core and the chest below it are person, the
// region of head and shoulders down to the bottom may be, everything else is background.
void seedFromFace(cv::Mat& mask, const cv::Rect& face) {
    const cv::Rect all(0, 0, mask.cols, mask.rows);
    mask.setTo(cv::GC_BGD);
    const int top = std::max(0, face.y - face.height / 2);
    const cv::Rect body = cv::Rect(face.x - face.width * 3 / 2, top, face.width * 4, mask.rows - top) & all;
    mask(body).setTo(cv::GC_PR_FGD);
    const cv::Rect core = cv::Rect(face.x + face.width / 4, face.y + face.height / 5, face.width / 2, face.height * 3 / 5) & all;
    mask(core).setTo(cv::GC_FGD);
    const cv::Rect chest = cv::Rect(face.x, face.y + face.height * 3 / 2, face.width, face.height) & all;
    if (!chest.empty()) mask(chest).setTo(cv::GC_FGD);
}

// Without a face: the middle of the picture may be the person, a thin frame is background.
void seedCentre(cv::Mat& mask) {
    mask.setTo(cv::GC_BGD);
    const cv::Rect middle(mask.cols / 8, mask.rows / 10, mask.cols * 3 / 4, mask.rows - mask.rows / 10);
    mask(middle).setTo(cv::GC_PR_FGD);
}

}  // namespace

bool VNGeneratePersonSegmentationRequest::perform(const CGImageRef& image, std::string& error) {
    if (!image) {
        error = "The image has no bitmap.";
        return false;
    }
    const cv::Mat rgba(image->height(), image->width(), CV_8UC4, const_cast<std::uint8_t*>(image->data()),
                       image->bytesPerRow());
    const double scale = std::min(1.0, static_cast<double>(kSegmentationSide) / std::max(rgba.cols, rgba.rows));
    cv::Mat small, bgr;
    cv::resize(rgba, small, cv::Size(std::max(1, static_cast<int>(rgba.cols * scale)),
                                     std::max(1, static_cast<int>(rgba.rows * scale))), 0, 0, cv::INTER_AREA);
    cv::cvtColor(small, bgr, cv::COLOR_RGBA2BGR);

    cv::Mat mask(bgr.size(), CV_8U);
    const std::vector<cv::Rect> faces = FaceFinder::faces(FaceFinder::greyForDetection(small));
    if (faces.empty()) seedCentre(mask);
    else seedFromFace(mask, faces.front());

    cv::Mat person;
    if (cv::countNonZero(mask == cv::GC_BGD) == 0 || cv::countNonZero(mask != cv::GC_BGD) == 0) {
        person = mask != cv::GC_BGD;  // too small to model both sides: keep the seed
    } else {
        try {
            cv::Mat background, foreground;
            cv::grabCut(bgr, mask, cv::Rect(), background, foreground, 3, cv::GC_INIT_WITH_MASK);
        } catch (const cv::Exception& failure) {
            error = failure.what();
            return false;
        }
        person = (mask == cv::GC_FGD) | (mask == cv::GC_PR_FGD);
    }

    auto buffer = std::make_shared<CVPixelBuffer>(person.cols, person.rows, kCVPixelFormatType_32BGRA);
    cv::Mat target(person.rows, person.cols, CV_8UC4, buffer->baseAddress(), buffer->bytesPerRow());
    cv::cvtColor(person, target, cv::COLOR_GRAY2BGRA);
    results_ = std::vector<VNObservationRef>{std::make_shared<VNPixelBufferObservation>(buffer, "")};
    return true;
}
