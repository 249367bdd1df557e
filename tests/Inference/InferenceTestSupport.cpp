/*
 * Converts between OpenCV matrices and UIImage pictures, copying the pixels both ways so that
 * neither side depends on the other's memory.
 */
#include "tests/Inference/InferenceTestSupport.h"

#include <opencv2/imgproc.hpp>

UIImageRef pictureFromRGBA(const cv::Mat& rgba, CGFloat scale) {
    // A matrix cut from a larger one has gaps between its rows; the clone packs them, so the byte
    // range is exactly width × height × 4.
    cv::Mat continuous = rgba.clone();
    std::vector<std::uint8_t> pixels(continuous.datastart, continuous.dataend);
    return UIImage::create(CGImage::create(rgba.cols, rgba.rows, std::move(pixels)), scale);
}

cv::Mat rgbaOf(const UIImage& picture) {
    const CGImageRef& bitmap = picture.cgImage();
    // The matrix merely borrows the bitmap's bytes, so it is cloned before the picture can go
    // away.
    return cv::Mat(bitmap->height(), bitmap->width(), CV_8UC4, const_cast<std::uint8_t*>(bitmap->data())).clone();
}

UIImageRef maskWithMarkedPixels(int width, int height, int marked) {
    cv::Mat mask(height, width, CV_8UC4, cv::Scalar(0, 0, 0, 255));
    // Fills row by row: at width 10, i = 12 lands in row 1, column 2. marked must not exceed width
    // × height.
    for (int i = 0; i < marked; ++i) mask.at<cv::Vec4b>(i / width, i % width) = cv::Vec4b(255, 255, 255, 255);
    return pictureFromRGBA(mask);
}

