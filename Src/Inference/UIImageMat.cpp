/*
 * Copies pixels between picture bitmaps and OpenCV matrices in both directions. Each result has
 * its own pixels, so changing it leaves the source as it was.
 */
#include "Src/Inference/UIImageMat.h"

#include <opencv2/imgproc.hpp>

cv::Mat UIImageToMat(const UIImage& image, bool alphaExist) {
    const CGImageRef& bitmap = image.cgImage();
    if (!bitmap) return {};
    // Only a header over the bitmap's bytes, using its row stride. The clone below must come
    // before any write, or the picture itself would change.
    cv::Mat shared(bitmap->height(), bitmap->width(), CV_8UC4, const_cast<std::uint8_t*>(bitmap->data()),
                   bitmap->bytesPerRow());
    cv::Mat result = shared.clone();
    if (!alphaExist) {
        const cv::Mat opaque(result.size(), CV_8U, cv::Scalar(255));
        // Copies channel 0 of the opaque matrix into channel 3, the alpha, of the result.
        const int pairs[] = {0, 3};
        cv::mixChannels(&opaque, 1, &result, 1, pairs, 1);
    }
    return result;
}

UIImageRef MatToUIImage(const cv::Mat& mat) {
    if (mat.empty() || mat.depth() != CV_8U) return nullptr;
    cv::Mat rgba;
    switch (mat.channels()) {
        case 1: cv::cvtColor(mat, rgba, cv::COLOR_GRAY2RGBA); break;
        case 3: cv::cvtColor(mat, rgba, cv::COLOR_RGB2RGBA); break;
        case 4: {
            // Cloned because the fourth byte is overwritten next and the caller's matrix must keep
            // its own.
            rgba = mat.clone();
            const cv::Mat opaque(rgba.size(), CV_8U, cv::Scalar(255));
            const int pairs[] = {0, 3};
            cv::mixChannels(&opaque, 1, &rgba, 1, pairs, 1);
            break;
        }
        default: return nullptr;
    }
    // rgba was freshly allocated in each case, so its rows follow one another without padding and
    // this range is exactly cols × rows × 4 bytes.
    std::vector<std::uint8_t> pixels(rgba.datastart, rgba.dataend);
    CGImageRef bitmap = CGImage::create(rgba.cols, rgba.rows, std::move(pixels));
    if (!bitmap) return nullptr;
    return UIImage::create(bitmap, 1, UIImageOrientation::up);
}
