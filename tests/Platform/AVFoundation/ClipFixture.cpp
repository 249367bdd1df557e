/*
 * Writes solid-colour test clips with OpenCV, as Motion JPEG for avi and MPEG-4 otherwise.
 */
#include "ClipFixture.h"

#include <opencv2/videoio.hpp>

#include <cstdlib>
#include <filesystem>

namespace ClipFixture {

URL make(const std::string& name, int frames, const std::string& container) {
    const std::string path = (std::filesystem::path(std::getenv("BRELLUM_HOME")) / (name + "." + container)).string();
    const int codec = container == "avi" ? cv::VideoWriter::fourcc('M', 'J', 'P', 'G')
                                         : cv::VideoWriter::fourcc('m', 'p', '4', 'v');
    cv::VideoWriter writer(path, cv::CAP_FFMPEG, codec, kFrameRate, {64, 48});
    // OpenCV orders channels blue, green, red, so blue stays 40, green 80, and red carries the
    // frame index.
    for (int i = 0; i < frames; ++i) writer.write(cv::Mat(48, 64, CV_8UC3, cv::Scalar(40, 80, redOf(i))));
    writer.release();
    return URL::fileURL(path);
}

}  // namespace ClipFixture
