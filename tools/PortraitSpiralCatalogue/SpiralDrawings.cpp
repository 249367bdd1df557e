/*
 * Draws each spiral set as two transparent layers of equal size, one to lie behind the person and
 * one in front. A builder for each kind fills both layers and leaves the icon empty; the icon is
 * then made by stacking the finished layers and shrinking the result. Positions are fixed pixels
 * on the 1152 by 1536 canvas, and nothing is random, so the same style gives the same pictures.
 */
#include "tools/PortraitSpiralCatalogue/Drawings.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <vector>

namespace {

cv::Mat transparent() { return cv::Mat::zeros(kSpiralSize, CV_8UC4); }

// Three-channel colours leave the fourth value at 0, which would paint invisible pixels on these
// layers.
cv::Scalar opaque(const cv::Scalar& bgr) { return {bgr[0], bgr[1], bgr[2], 255}; }

cv::Scalar mix(const cv::Scalar& a, const cv::Scalar& b, double t) { return a * (1 - t) + b * t; }

// A ribbon winding around the person's upright axis: the turns' near halves go in front.
SpiralSet ribbon(const SpiralStyle& style) {
    SpiralSet set{transparent(), transparent(), {}};
    const double cx = kSpiralSize.width / 2.0, top = 260, bottom = 1380, rx = 440, ry = 70;
    const double end = 2 * M_PI * style.turns;
    cv::Point2d last;
    // Walks down the helix in short straight pieces. Three turns make about 1885 of them and drop
    // 373 pixels per turn.
    for (double angle = 0; angle <= end; angle += 0.01) {
        const cv::Point2d point(cx + rx * std::sin(angle), top + (bottom - top) * angle / end + ry * std::cos(angle));
        if (angle > 0) {
            // The middle of the piece decides its layer. A positive cosine is the near half, which
            // also hangs up to 70 pixels lower, as if the coil were seen from slightly above.
            cv::Mat& layer = std::cos(angle - 0.005) > 0 ? set.front : set.back;
            const cv::Scalar colour = opaque(mix(style.colour, style.accent, 0.5 + 0.5 * std::sin(angle * 0.5)));
            cv::line(layer, last, point, colour, style.thickness, cv::LINE_AA);
            // A pale streak a fifth as wide gives the ribbon its sheen: 28 gives 5. Thickness must
            // be at least 5, or the streak's width rounds down to 0, which OpenCV rejects.
            cv::line(layer, last, point, opaque(mix(colour, {255, 255, 255}, 0.55)), style.thickness / 5, cv::LINE_AA);
        }
        last = point;
    }
    return set;
}

// A jewelled border behind the person, with corner pieces over it.
SpiralSet border(const SpiralStyle& style) {
    SpiralSet set{transparent(), transparent(), {}};
    const int inset = 70, w = kSpiralSize.width, h = kSpiralSize.height;
    const cv::Rect edge(inset, inset, w - 2 * inset, h - 2 * inset);
    cv::rectangle(set.back, edge, opaque(style.colour), style.thickness, cv::LINE_AA);
    cv::rectangle(set.back, cv::Rect(edge.x + 40, edge.y + 40, edge.width - 80, edge.height - 80), opaque(style.accent), 6,
                  cv::LINE_AA);
    for (int x = edge.x; x <= edge.x + edge.width; x += 64)
        for (int y : {edge.y, edge.y + edge.height}) cv::circle(set.back, {x, y}, 9, opaque(style.accent), cv::FILLED, cv::LINE_AA);
    const int arm = 260;
    for (int corner = 0; corner < 4; ++corner) {
        // The low bit of corner picks left or right and the high bit top or bottom; the signs
        // point the arms inwards. Corner 3 is at (1082, 1466) with both signs negative.
        const int sx = corner % 2 ? -1 : 1, sy = corner / 2 ? -1 : 1;
        const cv::Point c(corner % 2 ? w - inset : inset, corner / 2 ? h - inset : inset);
        cv::line(set.front, c, c + cv::Point(sx * arm, 0), opaque(style.accent), style.thickness + 14, cv::LINE_AA);
        cv::line(set.front, c, c + cv::Point(0, sy * arm), opaque(style.accent), style.thickness + 14, cv::LINE_AA);
        cv::circle(set.front, c, 62, opaque(style.colour), cv::FILLED, cv::LINE_AA);
        cv::circle(set.front, c, 34, opaque(style.accent), cv::FILLED, cv::LINE_AA);
        cv::circle(set.front, c + cv::Point(sx * 120, sy * 120), 30, opaque(style.colour), cv::FILLED, cv::LINE_AA);
    }
    return set;
}

void sparkle(cv::Mat& layer, cv::Point2d c, double r, const cv::Scalar& colour) {
    std::vector<cv::Point> star;
    for (int i = 0; i < 8; ++i) {
        // Long and short points alternate, which makes a star with four rays.
        const double a = M_PI / 4 * i, len = i % 2 ? r * 0.28 : r;
        star.emplace_back(c + len * cv::Point2d(std::cos(a), std::sin(a)));
    }
    cv::fillPoly(layer, std::vector<std::vector<cv::Point>>{star}, colour, cv::LINE_AA);
}

// Feathered wings behind the shoulders, sparkles in front.
SpiralSet wings(const SpiralStyle& style) {
    SpiralSet set{transparent(), transparent(), {}};
    const cv::Point2d root(kSpiralSize.width / 2.0, 640);
    for (int side : {-1, 1}) {
        for (int feather = 0; feather < 7; ++feather) {
            // Feathers fan from 75 degrees above the horizontal to 57 below it while shrinking
            // from 520 to 316. Multiplying by side mirrors both the offset and the tilt, so the
            // two wings match.
            const double angle = (-75 + feather * 22.0) * M_PI / 180;
            const double length = 520 - feather * 34;
            const cv::Point2d tip = root + cv::Point2d(side * std::cos(angle) * length, std::sin(angle) * length * 0.9);
            const cv::Point2d middle = (root + tip) * 0.5 + cv::Point2d(side * 60, 0);
            const cv::Scalar colour = opaque(mix(style.colour, style.accent, feather / 6.0));
            cv::ellipse(set.back, cv::RotatedRect(middle, cv::Size2f(static_cast<float>(length), 130.f),
                                                   static_cast<float>(side * angle * 180 / M_PI)),
                        colour, cv::FILLED, cv::LINE_AA);
        }
    }
    for (int i = 0; i < 14; ++i) {
        // The remainders keep centres within 120 to 1039 across and 180 to 1359 down, so even the
        // largest star, of radius 62, stays on the canvas.
        const cv::Point2d c(120 + (i * 389) % 920, 180 + (i * 613) % 1180);
        sparkle(set.front, c, 26 + (i % 4) * 12, opaque(i % 2 ? style.accent : cv::Scalar(255, 255, 255)));
    }
    return set;
}

}  // namespace

// Both pictures must be four-channel, 8-bit and of equal size, since pixels are read without
// conversion.
cv::Mat over(const cv::Mat& a, const cv::Mat& b) {
    cv::Mat result = a.clone();
    for (int y = 0; y < a.rows; ++y) {
        for (int x = 0; x < a.cols; ++x) {
            const cv::Vec4b& top = b.at<cv::Vec4b>(y, x);
            cv::Vec4b& out = result.at<cv::Vec4b>(y, x);
            const double ta = top[3] / 255.0, ba = out[3] / 255.0, oa = ta + ba * (1 - ta);
            // Where both are fully transparent there is no colour to compute, and dividing by oa
            // would fail.
            if (oa <= 0) continue;
            // Colours are weighted by alpha and divided by the combined alpha, which keeps them
            // straight. Two half-opaque pixels give 0.75, with the top one counting for two
            // thirds.
            for (int c = 0; c < 3; ++c) out[c] = cv::saturate_cast<uchar>((top[c] * ta + out[c] * ba * (1 - ta)) / oa);
            out[3] = cv::saturate_cast<uchar>(oa * 255);
        }
    }
    return result;
}

cv::Mat iconOf(const cv::Mat& picture, int side) {
    // The smaller ratio keeps the whole picture inside the square: 1152 by 1536 becomes 96 by 128,
    // with 16 clear columns on either side.
    const double scale = std::min(static_cast<double>(side) / picture.cols, static_cast<double>(side) / picture.rows);
    cv::Mat small;
    cv::resize(picture, small, cv::Size(), scale, scale, cv::INTER_AREA);
    cv::Mat icon = cv::Mat::zeros(side, side, picture.type());
    small.copyTo(icon(cv::Rect((side - small.cols) / 2, (side - small.rows) / 2, small.cols, small.rows)));
    return icon;
}

SpiralSet drawSpiralSet(const SpiralStyle& style) {
    // Any kind other than ribbon or border falls through to wings, so a new kind needs its own
    // branch here.
    SpiralSet set = style.kind == SpiralKind::ribbon ? ribbon(style) : style.kind == SpiralKind::border ? border(style) : wings(style);
    set.icon = iconOf(over(set.back, set.front), kIconSide);
    return set;
}
