/*
 * Finds faces, then the eyes inside one face, with two cascade classifiers that are loaded on
 * first use and shared by all callers. Callers make the grey picture once with greyForDetection()
 * and pass it to faces() and then to eyes() with one of the boxes found, so all rectangles share
 * that picture's coordinates.
 */
#include "Platform/Vision/FaceFinder.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>

namespace {

std::string cascadePath(const char* file) {
    const char* folder = std::getenv("BRELLUM_HAARCASCADES");
    // A variable that is set but empty counts as unset.
    return std::string(folder && *folder ? folder : "/usr/share/opencv4/haarcascades") + "/" + file;
}

// One classifier per kind, shared; detectMultiScale is not safe to run concurrently on one instance.
struct Cascade {
    explicit Cascade(const char* file) { classifier.load(cascadePath(file)); }
    std::vector<cv::Rect> detect(const cv::Mat& grey, double scale, int neighbours, cv::Size minSize) {
        std::vector<cv::Rect> found;
        std::lock_guard<std::mutex> lock(mutex);
        // A cascade file that failed to load leaves the classifier empty, and the result is then
        // no detections rather than an error.
        if (!classifier.empty()) classifier.detectMultiScale(grey, found, scale, neighbours, 0, minSize);
        return found;
    }
    cv::CascadeClassifier classifier;
    std::mutex mutex;
};

Cascade& faceCascade() {
    static Cascade cascade("haarcascade_frontalface_default.xml");
    return cascade;
}

Cascade& eyeCascade() {
    static Cascade cascade("haarcascade_eye.xml");
    return cascade;
}

bool largerFirst(const cv::Rect& a, const cv::Rect& b) { return a.area() > b.area(); }

}  // namespace

namespace FaceFinder {

cv::Mat greyForDetection(const cv::Mat& rgba) {
    cv::Mat grey;
    cv::cvtColor(rgba, grey, cv::COLOR_RGBA2GRAY);
    cv::equalizeHist(grey, grey);
    return grey;
}

std::vector<cv::Rect> faces(const cv::Mat& grey) {
    const int side = std::min(grey.cols, grey.rows);
    // A 640 x 480 picture gives 480 / 12 = 40; below a short side of 288 the floor of 24 applies.
    const int minSide = std::max(24, side / 12);
    std::vector<cv::Rect> found = faceCascade().detect(grey, 1.1, 5, cv::Size(minSide, minSide));
    std::sort(found.begin(), found.end(), largerFirst);
    return found;
}

Eyes eyes(const cv::Mat& grey, const cv::Rect& face) {
    // Eyes sit in the upper part of the face box.
    const cv::Rect band = cv::Rect(face.x, face.y, face.width, face.height * 11 / 20) & cv::Rect(0, 0, grey.cols, grey.rows);
    Eyes result;
    if (band.empty()) return result;
    const int minSide = std::max(6, face.width / 16);
    std::vector<cv::Rect> found = eyeCascade().detect(grey(band), 1.1, 3, cv::Size(minSide, minSide));
    std::sort(found.begin(), found.end(), largerFirst);
    const int middle = face.width / 2;
    for (const cv::Rect& eye : found) {
        // Detections are relative to the band, so its corner is added back.
        const cv::Rect placed = eye + band.tl();
        const bool onLeft = eye.x + eye.width / 2 < middle;
        std::optional<cv::Rect>& slot = onLeft ? result.left : result.right;
        // Larger detections come first, so the first on each side wins.
        if (!slot) slot = placed;
        if (result.left && result.right) break;
    }
    return result;
}

}  // namespace FaceFinder
