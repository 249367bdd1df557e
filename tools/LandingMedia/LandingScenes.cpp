/*
 * Draws each frame of the landing media from nothing but a size and a progress t, so frames can be
 * made in any order, repeated or played backwards with the same result. Scenes start from a
 * painted landscape, cut figures out with a soft mask and mix the layers through one blending
 * routine. Timing comes from eased windows of t, which hold still before they open and after they
 * close. The two splash scenes share their background, ring and title, and the last frame of the
 * first matches the opening frame of the second.
 */
#include "LandingScenes.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace LandingScenes {
namespace {

const cv::Scalar kAccent(0xFF, 0x61, 0x7B);  // BGR of the application's violet
const cv::Scalar kWhite(255, 255, 255);

double ease(double t) { return t * t * (3 - 2 * t); }
// Progress within the window from..to, eased at both ends and held at exactly 0 before it and
// exactly 1 after it; to must be greater than from. With a window of 0.12 to 0.6, t = 0.24 is a
// quarter of the way and eases to about 0.16, while t = 0.36 gives 0.5.
double phase(double t, double from, double to) { return ease(std::clamp((t - from) / (to - from), 0.0, 1.0)); }

// A vertical gradient sky over a green field with a hill and a sun.
cv::Mat landscape(cv::Size size, cv::Scalar skyTop, cv::Scalar skyBottom) {
    cv::Mat image(size, CV_8UC3);
    const int horizon = size.height * 62 / 100;
    for (int y = 0; y < size.height; ++y) {
        // k restarts at the horizon, so sky and field each run through their own full gradient. At
        // height 480 the horizon is row 297.
        const double k = y < horizon ? double(y) / horizon : double(y - horizon) / std::max(1, size.height - horizon);
        const cv::Scalar top = y < horizon ? skyTop : cv::Scalar(70, 150, 90);
        const cv::Scalar bottom = y < horizon ? skyBottom : cv::Scalar(40, 110, 60);
        image.row(y).setTo(top * (1 - k) + bottom * k);
    }
    // Sun and hill height scale with the shorter side, so the sun stays round and in proportion on
    // a wide tile as well as on an upright phone.
    const double unit = std::min(size.width, size.height);
    cv::circle(image, {size.width * 3 / 4, int(horizon * 0.35)}, int(unit * 0.09), cv::Scalar(120, 220, 255), cv::FILLED,
               cv::LINE_AA);
    cv::ellipse(image, {size.width / 4, horizon}, {int(size.width * 0.4), int(unit * 0.22)}, 0, 180, 360,
                cv::Scalar(95, 130, 80), cv::FILLED, cv::LINE_AA);
    return image;
}

// A figure: round head over rounded shoulders, centred at (cx, base) with height h.
void person(cv::Mat& image, cv::Point2d at, double h, cv::Scalar colour) {
    // The head's top reaches 0.94 h above the base, and y grows downwards, so the arc from 180 to
    // 360 degrees below is the upper half of the ellipse.
    const cv::Point head(int(at.x), int(at.y - h * 0.78));
    cv::circle(image, head, int(h * 0.16), colour, cv::FILLED, cv::LINE_AA);
    cv::ellipse(image, {int(at.x), int(at.y)}, {int(h * 0.3), int(h * 0.5)}, 0, 180, 360, colour, cv::FILLED, cv::LINE_AA);
}

// Uses the same drawing routine as the visible figure, so the outlines coincide only while a scene
// passes the same height share to both. The antialiased rim becomes the grey values that soften
// the cut.
cv::Mat personMask(cv::Size size, double heightShare) {
    cv::Mat mask = cv::Mat::zeros(size, CV_8UC1);
    cv::Mat colour(size, CV_8UC3, cv::Scalar::all(0));
    person(colour, {size.width / 2.0, double(size.height)}, size.height * heightShare, kWhite);
    cv::cvtColor(colour, mask, cv::COLOR_BGR2GRAY);
    return mask;
}

// dst = a where the mask is white, b elsewhere, with the mask's soft edge.
cv::Mat blend(const cv::Mat& a, const cv::Mat& b, const cv::Mat& mask, double amount = 1) {
    cv::Mat alpha, a3, out;
    // Alpha is the mask scaled to 0..amount: a white mask pixel with amount 0.45 mixes 200 over
    // 100 to 145. All three pictures must have the same size.
    mask.convertTo(alpha, CV_32F, amount / 255.0);
    cv::cvtColor(alpha, a3, cv::COLOR_GRAY2BGR);
    cv::Mat fa, fb;
    a.convertTo(fa, CV_32FC3);
    b.convertTo(fb, CV_32FC3);
    // The subtraction needs 1 in all channels; a plain number would fill only the first channel of
    // the scalar and spoil green and red.
    cv::Mat mixed = fa.mul(a3) + fb.mul(cv::Scalar::all(1) - a3);
    mixed.convertTo(out, CV_8UC3);
    return out;
}

cv::Mat studio(cv::Size size) {
    cv::Mat image = landscape(size, cv::Scalar(200, 140, 60), cv::Scalar(230, 200, 170));
    // Coloured lights behind the person, so the blur shows.
    for (int i = 0; i < 14; ++i) {
        // Fixed multipliers scatter the lights without a random generator, so they stand still
        // from frame to frame instead of flickering.
        const cv::Point centre((i * 97) % size.width, (i * 53) % (size.height * 2 / 3));
        cv::circle(image, centre, std::max(3, size.height / 30), cv::Scalar(60 + i * 12, 200 - i * 9, 255 - i * 5),
                   cv::FILLED, cv::LINE_AA);
    }
    return image;
}

}  // namespace

// Mixes three layers through one brush mask: the cluttered picture, the accent tint over it, and
// the clean landscape that was there before the figure was drawn. Nothing is reconstructed from
// pixels; the fill reveals the clean copy.
cv::Mat objectRemoval(cv::Size size, double t) {
    const cv::Mat clean = landscape(size, cv::Scalar(230, 170, 90), cv::Scalar(240, 220, 200));
    cv::Mat cluttered = clean.clone();
    const cv::Point2d base(size.width * 0.58, size.height * 0.86);
    const double h = size.height * 0.55;
    person(cluttered, base, h, cv::Scalar(50, 45, 60));

    // The brush sweeps the figure in a zigzag, leaving its tinted mark.
    const double brush = std::max(4.0, h * 0.17);
    cv::Mat mask = cv::Mat::zeros(size, CV_8UC1);
    const double sweep = phase(t, 0.12, 0.6);
    const int steps = 160;
    cv::Point2d tip;
    // The whole stroke so far is repainted for each frame, since no mask survives between calls.
    // The test on sweep keeps the first dab away until the stroke begins; at sweep 0.5 steps 0 to
    // 80 are drawn.
    for (int i = 0; sweep > 0 && i <= int(steps * sweep); ++i) {
        const double s = double(i) / steps;
        const double rows = 7;
        const double y = base.y - h * 0.98 + h * 1.05 * s;
        // Seven half waves over 1.05 h put the crossings 0.15 h apart and the turns on one side
        // 0.3 h apart, both less than the brush's width of 0.34 h, so the rows overlap and leave
        // no strip of the figure.
        const double x = base.x + h * 0.36 * std::sin(s * rows * M_PI);
        tip = {x, y};
        cv::circle(mask, tip, int(brush), cv::Scalar(255), cv::FILLED, cv::LINE_AA);
    }
    const double fill = phase(t, 0.62, 0.82);
    // The tint fades while the clean picture comes in. Halfway, under a white mask, the result is
    // half clean picture, 0.11 accent and 0.39 figure.
    cv::Mat tinted = blend(cv::Mat(size, CV_8UC3, kAccent), cluttered, mask, 0.45 * (1 - fill));
    cv::Mat frame = blend(clean, tinted, mask, fill);
    if (sweep > 0 && sweep < 1) {
        cv::circle(frame, tip, int(brush), kWhite, 2, cv::LINE_AA);
    }
    return frame;
}

cv::Mat backgroundBlur(cv::Size size, double t) {
    cv::Mat scene = studio(size);
    const cv::Mat mask = personMask(size, 0.6);
    cv::Mat sharp = scene.clone();
    person(sharp, {size.width / 2.0, double(size.height)}, size.height * 0.6, cv::Scalar(70, 80, 120));
    // Steps up in whole numbers, and the kernel of twice the radius plus one stays odd, as
    // GaussianBlur requires. At height 480 the radius goes from 1 to 25, so the kernel grows from
    // 3 to 51.
    const int radius = 1 + 2 * int(phase(t, 0.15, 0.75) * std::max(2, size.height / 40));
    cv::Mat blurred;
    cv::GaussianBlur(sharp, blurred, cv::Size(radius * 2 + 1, radius * 2 + 1), 0);
    return blend(sharp, blurred, mask);
}

cv::Mat forest(cv::Size size) {
    cv::Mat image = landscape(size, cv::Scalar(170, 120, 80), cv::Scalar(220, 200, 190));
    for (int i = 0; i < 9; ++i) {
        // Tree tops vary between 35 and 54 percent of the height. Each tree is a seventh of the
        // width across but they stand a tenth apart, so neighbours overlap into a wood.
        const int x = size.width * (i + 1) / 10, top = size.height * (35 + (i * 17) % 25) / 100;
        std::vector<cv::Point> tree{{x, top}, {x - size.width / 14, size.height * 3 / 4}, {x + size.width / 14, size.height * 3 / 4}};
        cv::fillConvexPoly(image, tree, cv::Scalar(60, 90 + i * 6, 40), cv::LINE_AA);
    }
    return image;
}

cv::Mat doubleExposure(cv::Size size, double t) {
    const cv::Mat mask = personMask(size, 0.7);
    const cv::Mat trees = forest(size);
    // Dusk rather than white paper: the white titles laid over this picture must stay readable.
    cv::Mat paper(size, CV_8UC3, cv::Scalar(110, 80, 62));
    cv::Mat silhouette = paper.clone();
    person(silhouette, {size.width / 2.0, double(size.height)}, size.height * 0.7, cv::Scalar(90, 80, 80));
    // An all-white mask turns the blend into a plain cross-fade of the whole picture; the person's
    // outline is cut only in the next step.
    const cv::Mat inside = blend(trees, silhouette, cv::Mat(size, CV_8UC1, cv::Scalar(255)), phase(t, 0.1, 0.8));
    return blend(inside, paper, mask);
}

cv::Mat changeBackground(cv::Size size, double t) {
    const cv::Mat mask = personMask(size, 0.75);
    cv::Mat before = studio(size), after = landscape(size, cv::Scalar(90, 120, 250), cv::Scalar(150, 200, 255));
    cv::Mat figure(size, CV_8UC3, cv::Scalar::all(0));
    person(figure, {size.width / 2.0, double(size.height)}, size.height * 0.75, cv::Scalar(70, 80, 120));
    const cv::Mat behind = blend(after, before, cv::Mat(size, CV_8UC1, cv::Scalar(255)), phase(t, 0.2, 0.8));
    return blend(figure, behind, mask);
}

cv::Mat portraitFrame(cv::Size size) {
    // Progress 0.4 gives a partial blur: on a tile 136 high the radius is 3 and the kernel 7.
    cv::Mat image = backgroundBlur(size, 0.4);
    const int inset = std::max(4, size.height / 12);
    cv::rectangle(image, {inset, inset}, {size.width - inset, size.height - inset}, kWhite, std::max(2, inset / 3),
                  cv::LINE_AA);
    return image;
}

cv::Mat spiralOverlay(cv::Size size) {
    cv::Mat image = changeBackground(size, 1);
    const cv::Point2d centre(size.width / 2.0, size.height * 0.45);
    std::vector<cv::Point> spiral;
    // Three turns, with the radius growing to about 0.38 of the height; around a centre at 0.45 of
    // it the line stays inside the picture from top to bottom.
    for (double a = 0; a < 6 * M_PI; a += 0.05) {
        const double r = size.height * 0.02 * a;
        spiral.emplace_back(int(centre.x + r * std::cos(a)), int(centre.y + r * std::sin(a)));
    }
    cv::polylines(image, spiral, false, kWhite, 2, cv::LINE_AA);
    return image;
}

namespace {

cv::Mat splashBackground(cv::Size size) {
    cv::Mat image(size, CV_8UC3);
    for (int y = 0; y < size.height; ++y) {
        const double k = double(y) / size.height;
        image.row(y).setTo(cv::Scalar(60, 20, 30) * (1 - k) + kAccent * 0.55 * k);
    }
    return image;
}

// Paints the glow first so that the ring stays on top of it. The ring starts at twelve o'clock and
// runs clockwise as sweep goes from 0 to 1.
void mark(cv::Mat& image, double sweep, double glow) {
    const cv::Point centre(image.cols / 2, image.rows * 2 / 5);
    const int radius = std::min(image.cols, image.rows) / 6;
    if (glow > 0) cv::circle(image, centre, int(radius * (1.15 + 0.1 * glow)), kAccent * (0.5 + 0.3 * glow), cv::FILLED, cv::LINE_AA);
    if (sweep > 0) cv::ellipse(image, centre, {radius, radius}, -90, 0, 360 * sweep, kWhite, std::max(3, radius / 6), cv::LINE_AA);
    // The brush dot that removes: a small filled circle inside the ring.
    if (sweep >= 1) cv::circle(image, centre, radius / 3, kWhite, cv::FILLED, cv::LINE_AA);
}

void name(cv::Mat& image, double alpha) {
    if (alpha <= 0) return;
    // putText has no opacity, so the title is drawn solid on a copy and the copy is mixed back in.
    cv::Mat overlay = image.clone();
    const double scale = image.cols / 260.0;
    const std::string text = "Brellum";
    int baseline = 0;
    const cv::Size extent = cv::getTextSize(text, cv::FONT_HERSHEY_DUPLEX, scale, 2, &baseline);
    cv::putText(overlay, text, {(image.cols - extent.width) / 2, image.rows * 2 / 3}, cv::FONT_HERSHEY_DUPLEX, scale, kWhite, 2,
                cv::LINE_AA);
    cv::addWeighted(overlay, alpha, image, 1 - alpha, 0, image);
}

}  // namespace

cv::Mat splashMain(cv::Size size, double t) {
    cv::Mat image = splashBackground(size);
    mark(image, phase(t, 0.05, 0.6), 0);
    name(image, phase(t, 0.55, 0.9));
    return image;
}

cv::Mat splashLoop(cv::Size size, double t) {
    cv::Mat image = splashBackground(size);
    // One whole period per clip, so the repeat has no seam.
    mark(image, 1, 0.5 - 0.5 * std::cos(2 * M_PI * t));
    name(image, 1);
    return image;
}

}  // namespace LandingScenes
