/*
 * Turns the segmenter's 8-bit mask into one BGRA pixel-buffer observation; a missing image or a
 * model failure gives an error text and leaves the results absent.
 */
#include "Platform/Vision/PersonSegmenter.h"
#include "Platform/Vision/VNRequest.h"

#include <opencv2/imgproc.hpp>

bool VNGeneratePersonSegmentationRequest::perform(const CGImageRef& image, std::string& error) {
    results_.reset();
    if (!image) {
        error = "The image has no bitmap.";
        return false;
    }
    // Borrows the image's pixels without copying.
    const cv::Mat rgba(image->height(), image->width(), CV_8UC4, const_cast<std::uint8_t*>(image->data()),
                       image->bytesPerRow());
    cv::Mat person;
    try {
        person = PersonSegmenter::personMask(rgba);
    } catch (const MLModelError& failure) {
        error = failure.what();
        return false;
    }
    auto buffer = std::make_shared<CVPixelBuffer>(person.cols, person.rows, kCVPixelFormatType_32BGRA);
    // The target already has the size and type cvtColor needs, so it writes straight into the
    // buffer's memory instead of allocating. A mask value of 128 becomes 128, 128, 128 with alpha
    // 255.
    cv::Mat target(person.rows, person.cols, CV_8UC4, buffer->baseAddress(), buffer->bytesPerRow());
    cv::cvtColor(person, target, cv::COLOR_GRAY2BGRA);
    results_ = std::vector<VNObservationRef>{std::make_shared<VNPixelBufferObservation>(buffer, "")};
    return true;
}
