// Writes the landing, onboarding and splash videos and stills, and the double-exposure editor's
// first overlay, into the given folder.

#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

#include <cstdio>
#include <functional>
#include <string>

#include "LandingScenes.h"

namespace {

using Scene = std::function<cv::Mat(cv::Size, double)>;

constexpr double kFrameRate = 20;
const cv::Size kPhone(270, 480);
const cv::Size kTablet(360, 480);
// The landing tiles are as tall as 0.338 of their width.
const cv::Size kTile(400, 136);

bool writeVideo(const std::string& path, cv::Size size, double seconds, const Scene& scene) {
    cv::VideoWriter writer(path, cv::CAP_FFMPEG, cv::VideoWriter::fourcc('m', 'p', '4', 'v'), kFrameRate, size);
    if (!writer.isOpened()) return false;
    const int frames = int(seconds * kFrameRate);
    for (int i = 0; i < frames; ++i) writer.write(scene(size, frames > 1 ? double(i) / (frames - 1) : 0));
    return true;
}

// A loop's last frame must not repeat its first: sample the period without its end.
bool writeLoop(const std::string& path, cv::Size size, double seconds, const Scene& scene) {
    const int frames = int(seconds * kFrameRate);
    return writeVideo(path, size, seconds, [&](cv::Size s, double t) { return scene(s, t * (frames - 1) / frames); });
}

bool writeStill(const std::string& path, const cv::Mat& image) {
    return cv::imwrite(path, image, {cv::IMWRITE_JPEG_QUALITY, 82});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string out = std::string(argv[1]) + "/";
    using namespace LandingScenes;
    const Scene pages[] = {objectRemoval, backgroundBlur, doubleExposure};
    bool ok = true;
    for (int n = 1; n <= 3; ++n) {
        ok &= writeVideo(out + "onboarding" + std::to_string(n) + ".mp4", kPhone, 3, pages[n - 1]);
        ok &= writeStill(out + "Frame" + std::to_string(n) + ".jpg", pages[n - 1](kPhone, 0));
    }
    ok &= writeLoop(out + "LandingVideo.mp4", kTile, 4, [](cv::Size s, double t) {
        // There and back again, so the loop closes on the picture it opened with.
        return objectRemoval(s, t < 0.5 ? 2 * t : 2 - 2 * t);
    });
    ok &= writeStill(out + "QuelmoravintFirstFrame.jpg", objectRemoval(kTile, 0));
    ok &= writeStill(out + "backgroundBlur.jpg", backgroundBlur(kTile, 1));
    ok &= writeStill(out + "doubleExposure.jpg", doubleExposure(kTile, 1));
    ok &= writeStill(out + "ChangeBackground.jpg", changeBackground(kTile, 1));
    ok &= writeStill(out + "MakePortraitOverlayImage.jpg", portraitFrame(kTile));
    ok &= writeStill(out + "SpiralEffectsOverlayImage.jpg", spiralOverlay(kTile));
    for (const auto& [suffix, size] : {std::pair<std::string, cv::Size>{"", kPhone}, {"_ipad", kTablet}}) {
        ok &= writeVideo(out + "splash_video_main" + suffix + ".mp4", size, 2, splashMain);
        ok &= writeLoop(out + "splash_video_loop" + suffix + ".mp4", size, 2, splashLoop);
    }
    ok &= writeStill(out + "splash_first_frame.jpg", splashMain(kPhone, 0));
    ok &= writeStill(out + "doubleExpo_demo.jpg", forest(cv::Size(1080, 1350)));
    if (!ok) std::fprintf(stderr, "LandingMedia: some media could not be written\n");
    return ok ? 0 : 1;
}
