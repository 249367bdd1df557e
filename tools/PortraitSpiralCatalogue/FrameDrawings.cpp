/*
 * Draws a portrait frame as a vertical gradient whose alpha channel is an antialiased shape mask.
 * The mask is built first because the ornament is traced from a shrunken copy of it and it then
 * becomes the alpha unchanged. The shapes use fixed pixel measures chosen for the 725 pixel
 * square, so a different side would need new radii and offsets.
 */
#include "tools/PortraitSpiralCatalogue/Drawings.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <functional>
#include <vector>

namespace {

const cv::Point2d kCentre(kFrameSide / 2.0, kFrameSide / 2.0);

// Samples a closed outline around the centre, with the radius given as a function of the angle. As
// y points down, angles grow clockwise from the right.
std::vector<cv::Point> polar(int count, const std::function<double(double)>& radius, double turn = 0) {
    std::vector<cv::Point> points;
    for (int i = 0; i < count; ++i) {
        const double angle = turn + 2 * M_PI * i / count;
        points.emplace_back(kCentre + radius(angle) * cv::Point2d(std::cos(angle), std::sin(angle)));
    }
    return points;
}

std::vector<cv::Point> heart() {
    std::vector<cv::Point> points;
    for (int i = 0; i < 720; ++i) {
        const double t = 2 * M_PI * i / 720;
        const double x = 16 * std::pow(std::sin(t), 3);
        const double y = 13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t);
        // The curve is scaled by 21.5 and flipped, because its y points up, then raised 40 pixels
        // to sit centred. Its lowest value of -17 lands at row 688 and the notch, at 5, at row
        // 215.
        points.emplace_back(kCentre + cv::Point2d(x * 21.5, -y * 21.5 - 40));
    }
    return points;
}

cv::Mat shapeMask(FrameShape shape) {
    cv::Mat mask = cv::Mat::zeros(kFrameSide, kFrameSide, CV_8U);
    const cv::Scalar on(255);
    switch (shape) {
        case FrameShape::disc: cv::circle(mask, kCentre, 352, on, cv::FILLED, cv::LINE_AA); break;
        case FrameShape::arch:
            cv::circle(mask, cv::Point(362, 318), 300, on, cv::FILLED, cv::LINE_AA);
            // The circle spans columns 62 to 662, and 601 columns from 62 cover the same span, so
            // the sides run on without a step.
            cv::rectangle(mask, cv::Rect(62, 318, 601, 400), on, cv::FILLED);
            break;
        case FrameShape::hexagon:
            // A quarter turn puts corners at the bottom and top; radius 360 just fits within the
            // half side of 362.5.
            cv::fillPoly(mask, std::vector<std::vector<cv::Point>>{polar(6, [](double) { return 360.0; }, M_PI / 2)}, on,
                         cv::LINE_AA);
            break;
        case FrameShape::heart: cv::fillPoly(mask, std::vector<std::vector<cv::Point>>{heart()}, on, cv::LINE_AA); break;
        case FrameShape::roundedSquare: {
            const int r = 120, lo = 14, hi = kFrameSide - 14;
            // Two crossing bars leave the four corners empty, and the circles of radius r round
            // them off.
            cv::rectangle(mask, cv::Rect(lo + r, lo, hi - lo - 2 * r, hi - lo), on, cv::FILLED);
            cv::rectangle(mask, cv::Rect(lo, lo + r, hi - lo, hi - lo - 2 * r), on, cv::FILLED);
            for (const cv::Point& c : {cv::Point(lo + r, lo + r), cv::Point(hi - r, lo + r), cv::Point(lo + r, hi - r),
                                       cv::Point(hi - r, hi - r)})
                cv::circle(mask, c, r, on, cv::FILLED, cv::LINE_AA);
            break;
        }
        case FrameShape::flower:
            cv::fillPoly(mask,
                         std::vector<std::vector<cv::Point>>{polar(720, [](double a) { return 322 + 36 * std::cos(8 * a); })},
                         on, cv::LINE_AA);
            break;
    }
    return mask;
}

// An inner outline with beads along it, following the shape.
void drawOrnament(cv::Mat& colour, const cv::Mat& mask, const cv::Scalar& ornament) {
    cv::Mat inner;
    // A 61 pixel kernel moves the outline 30 pixels in from the edge.
    cv::erode(mask, inner, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(61, 61)));
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(inner > 128, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    for (const auto& contour : contours) {
        cv::polylines(colour, contour, true, ornament, 6, cv::LINE_AA);
        // The contour keeps every boundary pixel, so a step of 48 points spaces the beads fairly
        // evenly.
        for (std::size_t i = 0; i < contour.size(); i += 48) cv::circle(colour, contour[i], 11, ornament, cv::FILLED, cv::LINE_AA);
    }
}

}  // namespace

cv::Mat drawFrame(const FrameStyle& style) {
    const cv::Mat mask = shapeMask(style.shape);
    cv::Mat colour(kFrameSide, kFrameSide, CV_8UC3);
    for (int y = 0; y < kFrameSide; ++y) {
        const double t = static_cast<double>(y) / (kFrameSide - 1);
        // The gradient fills the whole square, even outside the shape, so soft edge pixels keep
        // the frame's colour and only their alpha falls.
        colour.row(y).setTo(style.top * (1 - t) + style.bottom * t);
    }
    drawOrnament(colour, mask, style.ornament);
    std::vector<cv::Mat> channels;
    cv::split(colour, channels);
    channels.push_back(mask);
    cv::Mat frame;
    cv::merge(channels, frame);
    return frame;
}
