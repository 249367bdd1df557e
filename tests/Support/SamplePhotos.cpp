/*
 * Finds sample photos in a folder named by the environment or fixed at build time, and loads one
 * as RGBA at the size asked for.
 */
#include "tests/Support/SamplePhotos.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdlib>

std::string samplePhotoPath(const std::string& name) {
    const char* configured = std::getenv("BRELLUM_SAMPLE_PHOTOS");
    return std::string(configured && *configured ? configured : BRELLUM_SAMPLE_PHOTOS) + "/" + name;
}

cv::Mat personPhotoRGBA(int width, int height) {
    const std::string path = samplePhotoPath("messi5.jpg");
    cv::Mat photo = cv::imread(path, cv::IMREAD_COLOR);
    EXPECT_FALSE(photo.empty()) << "missing sample photo " << path << " (scripts/setup installs opencv-doc)";
    // The failed expectation does not stop the test, so it goes on with a transparent black
    // picture of the right size.
    if (photo.empty()) return cv::Mat(height, width, CV_8UC4, cv::Scalar::all(0));
    cv::resize(photo, photo, cv::Size(width, height), 0, 0, width < photo.cols ? cv::INTER_AREA : cv::INTER_CUBIC);
    cv::Mat rgba;
    cv::cvtColor(photo, rgba, cv::COLOR_BGR2RGBA);
    return rgba;
}
