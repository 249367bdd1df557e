#include "tests/Inference/InferenceTestSupport.h"

#include <opencv2/imgproc.hpp>

UIImageRef pictureFromRGBA(const cv::Mat& rgba, CGFloat scale) {
    cv::Mat continuous = rgba.clone();
    std::vector<std::uint8_t> pixels(continuous.datastart, continuous.dataend);
    return UIImage::create(CGImage::create(rgba.cols, rgba.rows, std::move(pixels)), scale);
}

cv::Mat rgbaOf(const UIImage& picture) {
    const CGImageRef& bitmap = picture.cgImage();
    return cv::Mat(bitmap->height(), bitmap->width(), CV_8UC4, const_cast<std::uint8_t*>(bitmap->data())).clone();
}

UIImageRef maskWithMarkedPixels(int width, int height, int marked) {
    cv::Mat mask(height, width, CV_8UC4, cv::Scalar(0, 0, 0, 255));
    for (int i = 0; i < marked; ++i) mask.at<cv::Vec4b>(i / width, i % width) = cv::Vec4b(255, 255, 255, 255);
    return pictureFromRGBA(mask);
}

cv::Mat drawnPortrait(int width, int height) {
    cv::Mat picture(height, width, CV_8UC4, cv::Scalar(90, 120, 150, 255));
    const cv::Point centre(width / 2, height * 5 / 12);
    const int r = height / 5;
    cv::ellipse(picture, cv::Point(centre.x, centre.y + r * 3), cv::Size(r * 2, r * 2), 0, 180, 360,
                cv::Scalar(40, 60, 140, 255), cv::FILLED);
    cv::ellipse(picture, centre, cv::Size(r * 8 / 10, r), 0, 0, 360, cv::Scalar(224, 180, 150, 255), cv::FILLED,
                cv::LINE_AA);
    cv::ellipse(picture, cv::Point(centre.x, centre.y - r * 6 / 10), cv::Size(r * 85 / 100, r / 2), 0, 180, 360,
                cv::Scalar(60, 40, 30, 255), cv::FILLED, cv::LINE_AA);
    const int eyeY = centre.y - r / 5, eyeX = r * 35 / 100;
    for (int side : {-1, 1}) {
        const cv::Point eye(centre.x + side * eyeX, eyeY);
        cv::ellipse(picture, eye, cv::Size(r / 5, r / 9), 0, 0, 360, cv::Scalar(250, 250, 250, 255), cv::FILLED,
                    cv::LINE_AA);
        cv::circle(picture, eye, r / 10, cv::Scalar(50, 30, 20, 255), cv::FILLED, cv::LINE_AA);
        cv::line(picture, eye + cv::Point(-r / 6, -r / 6), eye + cv::Point(r / 6, -r / 6), cv::Scalar(70, 50, 40, 255),
                 r / 18 + 1, cv::LINE_AA);
    }
    cv::line(picture, cv::Point(centre.x, eyeY), cv::Point(centre.x - r / 12, centre.y + r / 5),
             cv::Scalar(180, 130, 110, 255), r / 25 + 1, cv::LINE_AA);
    cv::ellipse(picture, cv::Point(centre.x, centre.y + r * 45 / 100), cv::Size(r / 4, r / 12), 0, 0, 180,
                cv::Scalar(150, 60, 60, 255), r / 15 + 1, cv::LINE_AA);
    cv::GaussianBlur(picture, picture, cv::Size(0, 0), r / 60.0 + 0.5);
    return picture;
}
