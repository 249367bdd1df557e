#pragma once
// The catalogue's portrait frames and spiral sets, drawn as BGRA pictures with straight alpha.

#include <opencv2/core.hpp>

#include <string>

// Frames are square; their opaque part is the frame shape that the editor fills or shows.
constexpr int kFrameSide = 725;
enum class FrameShape { disc, arch, hexagon, heart, roundedSquare, flower };
struct FrameStyle {
    FrameShape shape;
    cv::Scalar top, bottom, ornament;  // BGR
};
cv::Mat drawFrame(const FrameStyle& style);

// Spiral sets share one 3:4 geometry; the back picture lies behind the person, the front over it.
const cv::Size kSpiralSize(1152, 1536);
constexpr int kIconSide = 128;
enum class SpiralKind { ribbon, border, wings };
struct SpiralStyle {
    SpiralKind kind;
    cv::Scalar colour, accent;  // BGR
    double turns = 3;           // ribbons
    int thickness = 28;
};
struct SpiralSet {
    cv::Mat back, front, icon;
};
SpiralSet drawSpiralSet(const SpiralStyle& style);

// Scaled to fit a square of the side, centred on transparency.
cv::Mat iconOf(const cv::Mat& picture, int side);
// Over of b onto a (straight alpha), same size.
cv::Mat over(const cv::Mat& a, const cv::Mat& b);
