#pragma once
// The scenes of the landing media: the application's own tools at work on drawn pictures.
// Each scene draws one frame of size `size` at progress t (0 to 1) in BGR.

#include <opencv2/core.hpp>

namespace LandingScenes {

// A brush marks the unwanted figure, and the marked area fills in from its surroundings.
cv::Mat objectRemoval(cv::Size size, double t);
// The background around a person blurs away while the person stays sharp.
cv::Mat backgroundBlur(cv::Size size, double t);
// A landscape appears inside a person's silhouette.
cv::Mat doubleExposure(cv::Size size, double t);
// The forest that fills the silhouette; also the first overlay of a new double-exposure project.
cv::Mat forest(cv::Size size);
// The person is lifted onto a new background.
cv::Mat changeBackground(cv::Size size, double t);
// A portrait frame and a spiral overlay around the person.
cv::Mat portraitFrame(cv::Size size);
cv::Mat spiralOverlay(cv::Size size);
// The splash: the mark draws itself and the name appears; then a soft pulse that loops.
cv::Mat splashMain(cv::Size size, double t);
cv::Mat splashLoop(cv::Size size, double t);

}  // namespace LandingScenes
