// Renders the replacement backgrounds of the offline catalogue, four or more per category
// ("Basic", "Abstract", "Festive", "Galaxy", "Nature", "Romantic", "Travel"), 1536 × 2048
// and deterministic, and packs each into its password-protected archive, as the catalogue
// listing names them. The password comes from $BRELLUM_ARCHIVE_PASSWORD or the bundle's
// ArchiveSettings.plist.
// Usage: BackgroundGenerator <Resources folder> <output folder>

#include "Platform/Zip/ZipWriter.h"
#include "tools/ArchivePassword.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>

namespace fs = std::filesystem;

namespace {

// The helpers build their masks and layers at this size, so a picture passed to them must have it
// too.
const cv::Size kSize(1536, 2048);
using Colour = cv::Vec3f;  // BGR, 0...1

// A small deterministic generator, so the pictures are the same on every machine.
class Random {
public:
    // Spreads neighbouring seeds far apart. The added 1 keeps seed 0 from giving a zero state,
    // from which the shifts below would only ever produce zero.
    explicit Random(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    // Shifts and xors the state, then scales its top 53 bits, as many as a double holds exactly,
    // to 0 up to but not including 1.
    double next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return static_cast<double>(state_ >> 11) / static_cast<double>(1ull << 53);
    }
    double in(double low, double high) { return low + (high - low) * next(); }

private:
    // Each draw moves this on, so adding or removing a draw changes whatever is drawn later in the
    // same picture.
    std::uint64_t state_;
};

// Takes red, green, blue and stores them reversed, as OpenCV expects: rgb(255, 0, 0) becomes (0,
// 0, 1).
Colour rgb(int r, int g, int b) { return Colour(b / 255.f, g / 255.f, r / 255.f); }

// Spreads the stops evenly from the top row to the bottom one. It needs at least two, because each
// row mixes a neighbouring pair.
cv::Mat3f gradient(const std::vector<Colour>& stops) {
    cv::Mat3f image(kSize);
    for (int y = 0; y < kSize.height; ++y) {
        // With three stops t runs from 0 to 2: row 1535 gives about 1.5, which is an even mix of
        // the second and third.
        const double t = static_cast<double>(y) / (kSize.height - 1) * (stops.size() - 1);
        // On the last row t equals the last index; the limit keeps the final pair, with f = 1,
        // instead of reading past the end.
        const auto i = std::min(static_cast<std::size_t>(t), stops.size() - 2);
        const double f = t - i;
        image.row(y).setTo(stops[i] * (1 - f) + stops[i + 1] * f);
    }
    return image;
}

// Smooth value noise: random values on a coarse grid, enlarged with cubic interpolation.
cv::Mat1f noise(Random& random, int cells, int octaves = 4) {
    cv::Mat1f sum = cv::Mat1f::zeros(kSize);
    double amplitude = 1, total = 0;
    for (int o = 0; o < octaves; ++o, cells *= 2, amplitude /= 2) {
        // The rows follow the picture's proportions so that cells stay square: 3 cells across give
        // 5 columns and 3 * 2048 / 1536 + 2 = 6 rows.
        cv::Mat1f grid(cells * kSize.height / kSize.width + 2, cells + 2);
        for (auto& value : grid) value = static_cast<float>(random.next());
        cv::Mat1f large;
        cv::resize(grid, large, kSize, 0, 0, cv::INTER_CUBIC);
        sum += large * amplitude;
        total += amplitude;
    }
    // Each octave has twice the cells and half the weight of the one before. Dividing by the sum
    // of weights (1.875 for four) keeps the average near 0.5, though cubic interpolation may stray
    // slightly outside 0...1.
    return sum / total;
}

// Mixes the colour in pixel by pixel: 0 keeps the picture, 1 replaces it. The clamp matters
// because noise and scaled masks can leave that range.
void blend(cv::Mat3f& image, const cv::Mat1f& amount, const Colour& colour) {
    for (int y = 0; y < image.rows; ++y)
        for (int x = 0; x < image.cols; ++x) {
            const float a = std::clamp(amount(y, x), 0.f, 1.f);
            image(y, x) = image(y, x) * (1 - a) + colour * a;
        }
}

// Soft glowing discs: bokeh lights, stars' halos, balloons' sheen.
void glow(cv::Mat3f& image, Random& random, int count, double minRadius, double maxRadius,
          const std::vector<Colour>& colours, double strength, double blur) {
    // The discs go on a black layer of their own, so the blur softens the lights and leaves the
    // picture beneath sharp.
    cv::Mat3f light = cv::Mat3f::zeros(kSize);
    for (int i = 0; i < count; ++i) {
        const cv::Point centre(static_cast<int>(random.in(0, kSize.width)),
                               static_cast<int>(random.in(0, kSize.height)));
        const int radius = static_cast<int>(random.in(minRadius, maxRadius));
        // The draw picks an index below the number of colours, so the list must not be empty.
        const Colour& c = colours[static_cast<std::size_t>(random.in(0, colours.size())) % colours.size()];
        cv::circle(light, centre, radius, cv::Scalar(c[0], c[1], c[2]) * random.in(0.5, 1), cv::FILLED, cv::LINE_AA);
    }
    // A zero kernel size lets OpenCV derive it from the blur's sigma.
    if (blur > 0) cv::GaussianBlur(light, light, cv::Size(0, 0), blur);
    // Light is added, so channels may pass 1 here; the final conversion to bytes caps them at 255.
    image += light * strength;
}

void stars(cv::Mat3f& image, Random& random, int count) {
    for (int i = 0; i < count; ++i) {
        const cv::Point p(static_cast<int>(random.in(0, kSize.width)), static_cast<int>(random.in(0, kSize.height)));
        // Cubing makes most stars faint: a draw of 0.5 comes out as 0.125.
        const double b = std::pow(random.next(), 3);
        // Because of the cube, a radius of 3 needs a draw above about 0.84 and a radius of 2 one
        // above about 0.58, so more than half the stars have radius 1.
        const int r = b > 0.6 ? 3 : (b > 0.2 ? 2 : 1);
        const Colour tint = random.next() < 0.2 ? rgb(200, 220, 255) : rgb(255, 250, 235);
        // The factor runs from 0.4 to 1.4: the faintest stars still show, and the brightest go
        // past 1 and are capped on conversion.
        cv::circle(image, p, r, cv::Scalar(tint[0], tint[1], tint[2]) * (0.4 + b), cv::FILLED, cv::LINE_AA);
    }
}

// A ridge line from midpoint displacement, filled below.
void ridge(cv::Mat3f& image, Random& random, double base, double roughness, const Colour& colour) {
    // 257 points are 256 equal gaps, a power of two, so halving the step from 128 to 1 meets every
    // midpoint exactly.
    std::vector<double> heights(257, 0);
    heights.front() = random.in(-1, 1);
    heights.back() = random.in(-1, 1);
    double spread = 1;
    // The first pass sets point 128 from the two ends, the next 64 and 192, and so on, so each
    // pass needs the earlier ones finished. The random shift shrinks by `roughness` each time: 0.5
    // gives 1, 0.5, 0.25. Higher values make a more jagged line.
    for (int step = 128; step >= 1; step /= 2, spread *= roughness)
        for (int i = step; i < 257; i += 2 * step)
            heights[i] = (heights[i - step] + heights[i + step]) / 2 + random.in(-spread, spread);
    std::vector<cv::Point> outline;
    for (int i = 0; i < 257; ++i)
        outline.emplace_back(i * kSize.width / 256, static_cast<int>(kSize.height * (base + heights[i] * 0.08)));
    // The two bottom corners close the shape, so everything under the line is painted over.
    // Callers therefore draw the far ridges first.
    outline.emplace_back(kSize.width, kSize.height);
    outline.emplace_back(0, kSize.height);
    cv::fillPoly(image, std::vector<std::vector<cv::Point>>{outline}, cv::Scalar(colour[0], colour[1], colour[2]),
                 cv::LINE_AA);
}

void confetti(cv::Mat3f& image, Random& random, int count, const std::vector<Colour>& colours) {
    for (int i = 0; i < count; ++i) {
        const cv::Point2f centre(random.in(0, kSize.width), random.in(0, kSize.height));
        const cv::Size2f size(random.in(14, 34), random.in(6, 14));
        const cv::RotatedRect piece(centre, size, static_cast<float>(random.in(0, 180)));
        cv::Point2f corners[4];
        // The corners come in order around the rectangle, which is what the convex fill needs.
        piece.points(corners);
        std::vector<cv::Point> polygon(corners, corners + 4);
        const Colour& c = colours[i % colours.size()];
        cv::fillConvexPoly(image, polygon, cv::Scalar(c[0], c[1], c[2]), cv::LINE_AA);
    }
}

void heart(cv::Mat3f& image, cv::Point2d centre, double size, const Colour& colour) {
    std::vector<cv::Point> outline;
    // Steps once around a heart-shaped curve in 126 points; fillPoly joins the last to the first.
    for (double t = 0; t < 2 * M_PI; t += 0.05) {
        const double x = 16 * std::pow(std::sin(t), 3);
        const double y = 13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t);
        // The curve spans -16 to 16 across, so dividing by 32 makes `size` the heart's width. y is
        // subtracted because rows count downwards; the tip lies 17/32 of the size below the
        // centre, 85 pixels for a size of 160.
        outline.emplace_back(static_cast<int>(centre.x + x * size / 32), static_cast<int>(centre.y - y * size / 32));
    }
    cv::fillPoly(image, std::vector<std::vector<cv::Point>>{outline}, cv::Scalar(colour[0], colour[1], colour[2]),
                 cv::LINE_AA);
}

void vignette(cv::Mat3f& image, double strength) {
    const cv::Point2d centre(kSize.width / 2.0, kSize.height / 2.0);
    // The distance from the centre to a corner, 1280 pixels, so d is 1 in the corners.
    const double reach = std::hypot(centre.x, centre.y);
    for (int y = 0; y < image.rows; ++y)
        for (int x = 0; x < image.cols; ++x) {
            const double d = std::hypot(x - centre.x, y - centre.y) / reach;
            // The square keeps the middle nearly untouched: a strength of 0.2 leaves the centre as
            // it is, 0.95 of the light halfway out and 0.8 in the corners.
            image(y, x) *= static_cast<float>(1 - strength * d * d);
        }
}

// --- The categories ---

cv::Mat3f basic(int n) {
    const std::vector<std::vector<Colour>> palettes = {{rgb(255, 236, 210), rgb(252, 182, 159)},
                                                       {rgb(161, 196, 253), rgb(194, 233, 251)},
                                                       {rgb(212, 252, 121), rgb(150, 230, 161)},
                                                       {rgb(224, 195, 252), rgb(142, 197, 252)}};
    auto image = gradient(palettes[n % palettes.size()]);
    // Every category starts from its own hundred, so no two pictures share a random sequence.
    Random random(100 + n);
    // The noise is scaled to about a quarter, so the white haze never hides the gradient.
    blend(image, noise(random, 3, 2) * 0.25f, Colour(1, 1, 1));
    vignette(image, 0.15);
    return image;
}

cv::Mat3f abstractArt(int n) {
    Random random(200 + n);
    const std::vector<std::vector<Colour>> palettes = {{rgb(38, 20, 71), rgb(203, 45, 111), rgb(255, 174, 66)},
                                                       {rgb(10, 40, 70), rgb(0, 150, 160), rgb(240, 240, 200)},
                                                       {rgb(70, 10, 40), rgb(240, 90, 40), rgb(255, 220, 120)},
                                                       {rgb(20, 20, 30), rgb(90, 60, 200), rgb(60, 220, 200)}};
    const auto& palette = palettes[n % palettes.size()];
    // Only the first two colours make the ground; the third is kept for the bands or rings on top.
    auto image = gradient({palette[0], palette[1]});
    if (n % 2 == 0) {
        // Flowing bands of colour.
        const cv::Mat1f field = noise(random, 2, 3);
        // The sine turns smooth noise into stripes: a change of about 0.26 in the field passes
        // through one full band. The small term in y shifts the phase by about 8 radians from top
        // to bottom, and the halves bring the result to 0...1.
        cv::Mat1f bands(kSize);
        for (int y = 0; y < kSize.height; ++y)
            for (int x = 0; x < kSize.width; ++x)
                bands(y, x) = static_cast<float>(0.5 + 0.5 * std::sin(field(y, x) * 24 + y * 0.004));
        blend(image, bands * 0.6f, palette[2]);
    } else {
        // Overlapping translucent rings.
        for (int i = 0; i < 14; ++i) {
            // Each disc is drawn solid on a copy and only 30% of that copy is mixed back, so
            // earlier discs show through. The two weights add up to 1, which keeps colours in
            // range.
            cv::Mat3f layer = image.clone();
            const Colour& c = palette[i % 3];
            cv::circle(
                layer,
                cv::Point(static_cast<int>(random.in(0, kSize.width)), static_cast<int>(random.in(0, kSize.height))),
                static_cast<int>(random.in(150, 600)), cv::Scalar(c[0], c[1], c[2]), cv::FILLED, cv::LINE_AA);
            cv::addWeighted(image, 0.7, layer, 0.3, 0, image);
        }
    }
    vignette(image, 0.2);
    return image;
}

cv::Mat3f festive(int n) {
    Random random(300 + n);
    const std::vector<Colour> party = {rgb(255, 80, 80),   rgb(255, 210, 60),  rgb(80, 200, 255),
                                       rgb(120, 230, 120), rgb(255, 120, 220), rgb(255, 255, 255)};
    const std::vector<Colour> gold = {rgb(255, 200, 90), rgb(255, 230, 160), rgb(255, 170, 60)};
    switch (n % 4) {
        case 0: {
            auto image = gradient({rgb(40, 10, 80), rgb(120, 30, 120)});
            confetti(image, random, 900, party);
            return image;
        }
        case 1: {
            auto image = gradient({rgb(15, 15, 35), rgb(60, 20, 30)});
            glow(image, random, 140, 20, 70, gold, 0.8, 12);
            return image;
        }
        case 2: {
            auto image = gradient({rgb(130, 10, 20), rgb(40, 5, 10)});
            glow(image, random, 60, 40, 120, gold, 0.5, 30);
            // Drawn after the glow, so the stars stay crisp over the soft lights.
            stars(image, random, 700);
            return image;
        }
        default: {
            auto image = gradient({rgb(120, 200, 255), rgb(255, 230, 250)});
            for (int i = 0; i < 24; ++i) {
                // The side margin of 100 exceeds the balloon's half width of 90, so no balloon is
                // cut off at the left or right.
                const cv::Point c(static_cast<int>(random.in(100, kSize.width - 100)),
                                  static_cast<int>(random.in(100, kSize.height - 400)));
                // Cycles through all the party colours but the last, white.
                const Colour& colour = party[i % (party.size() - 1)];
                // The string starts 120 below the centre, just under the balloon's lower edge at
                // 115.
                cv::line(image, c + cv::Point(0, 120), c + cv::Point(static_cast<int>(random.in(-60, 60)), 420),
                         cv::Scalar(0.4, 0.4, 0.4), 3, cv::LINE_AA);
                cv::ellipse(image, c, cv::Size(90, 115), 0, 0, 360, cv::Scalar(colour[0], colour[1], colour[2]),
                            cv::FILLED, cv::LINE_AA);
                // A small tilted highlight up and to the left of the centre.
                cv::ellipse(image, c + cv::Point(-30, -40), cv::Size(18, 30), -30, 0, 360, cv::Scalar(1, 1, 1) * 0.9,
                            cv::FILLED, cv::LINE_AA);
            }
            return image;
        }
    }
}

cv::Mat3f galaxy(int n) {
    Random random(400 + n);
    const std::vector<std::pair<Colour, Colour>> nebulae = {{rgb(120, 40, 200), rgb(255, 80, 160)},
                                                            {rgb(20, 90, 200), rgb(40, 220, 210)},
                                                            {rgb(200, 60, 40), rgb(255, 190, 80)},
                                                            {rgb(70, 30, 160), rgb(60, 200, 255)}};
    auto image = gradient({rgb(2, 2, 10), rgb(8, 6, 28)});
    const cv::Mat1f clouds = noise(random, 3, 5);
    cv::Mat1f first, second;
    // Only noise above 0.45 shows, and squaring fades its edges: 0.75 becomes 0.3 * 2.2 = 0.66,
    // then about 0.44. Elsewhere the dark sky stays.
    cv::pow(cv::max(clouds - 0.45f, 0) * 2.2f, 2, first);
    // Fresh noise, so the second colour forms clouds of its own instead of following the first.
    cv::pow(cv::max(noise(random, 4, 5) - 0.5f, 0) * 2.5f, 2, second);
    blend(image, first * 0.9f, nebulae[n % 4].first);
    blend(image, second * 0.7f, nebulae[n % 4].second);
    if (n % 2 == 1) {
        // A band of dense stars across the picture.
        cv::Mat1f band(kSize);
        for (int y = 0; y < kSize.height; ++y)
            for (int x = 0; x < kSize.width; ++x) {
                // The vertical distance from a line through the centre that falls 0.8 pixels per
                // pixel across, in units of 12% of the height, about 246 pixels. The band is 0.35
                // strong on the line and about 0.13 one unit away.
                const double d = (y - kSize.height * 0.5 - (x - kSize.width * 0.5) * 0.8) / (kSize.height * 0.12);
                band(y, x) = static_cast<float>(std::exp(-d * d) * 0.35);
            }
        blend(image, band, rgb(230, 220, 255));
    }
    // Stars come after the clouds so that the nebula colours do not veil them.
    stars(image, random, 4000);
    glow(image, random, 12, 4, 8, {rgb(255, 255, 255), rgb(190, 210, 255)}, 1.0, 6);
    return image;
}

cv::Mat3f nature(int n) {
    Random random(500 + n);
    switch (n % 4) {
        case 0: {  // Mountains under a morning sky.
            auto image = gradient({rgb(120, 170, 230), rgb(250, 220, 190)});
            // Drawn from far to near: each ridge starts lower and covers the foot of the one
            // before, with less roughness for a smoother outline.
            ridge(image, random, 0.55, 0.55, rgb(120, 130, 170));
            ridge(image, random, 0.65, 0.5, rgb(70, 95, 110));
            ridge(image, random, 0.78, 0.45, rgb(40, 80, 50));
            return image;
        }
        case 1: {  // A sunset over the sea.
            auto image = gradient({rgb(40, 40, 110), rgb(250, 120, 80), rgb(255, 200, 120)});
            // The sun is centred on the horizon at 6/10 of the height; the sea drawn next hides
            // its lower half.
            cv::circle(image, cv::Point(kSize.width / 2, kSize.height * 6 / 10), 180, cv::Scalar(0.7, 0.9, 1),
                       cv::FILLED, cv::LINE_AA);
            cv::rectangle(image, cv::Rect(0, kSize.height * 6 / 10, kSize.width, kSize.height * 4 / 10),
                          cv::Scalar(0.45, 0.3, 0.2), cv::FILLED);
            for (int i = 0; i < 60; ++i) {
                // The square spreads the glints out towards the viewer: the tenth line lies about
                // 20 pixels below the horizon, the fortieth about 380. They also narrow, from 400
                // pixels at the horizon by 4 a line.
                const int y = static_cast<int>(kSize.height * 0.6 + i * i * 0.25);
                cv::line(image, cv::Point(kSize.width / 2 - 200 + i * 2, y),
                         cv::Point(kSize.width / 2 + 200 - i * 2, y), cv::Scalar(0.5, 0.8, 1), 3, cv::LINE_AA);
            }
            return image;
        }
        case 2: {  // A green meadow with flowers.
            auto image = gradient({rgb(140, 200, 250), rgb(220, 240, 255)});
            ridge(image, random, 0.6, 0.4, rgb(110, 170, 80));
            ridge(image, random, 0.72, 0.35, rgb(80, 150, 60));
            for (int i = 0; i < 600; ++i) {
                // Flowers keep to the lowest quarter of the picture, where the meadow is nearest.
                const cv::Point p(static_cast<int>(random.in(0, kSize.width)),
                                  static_cast<int>(random.in(kSize.height * 0.75, kSize.height)));
                // The index picks yellow, white and pink in turn, which costs no random draw.
                const Colour c =
                    i % 3 == 0 ? rgb(255, 240, 90) : (i % 3 == 1 ? rgb(255, 255, 255) : rgb(240, 110, 160));
                cv::circle(image, p, static_cast<int>(random.in(5, 12)), cv::Scalar(c[0], c[1], c[2]), cv::FILLED,
                           cv::LINE_AA);
            }
            return image;
        }
        default: {  // A misty forest.
            auto image = gradient({rgb(200, 215, 210), rgb(150, 175, 165)});
            // Three rows of trees from back to front, each darker, taller and based 10% of the
            // height lower, so the pale rows behind look lost in mist.
            for (int layer = 0; layer < 3; ++layer) {
                const Colour c = rgb(60 - layer * 18, 90 - layer * 25, 70 - layer * 20);
                for (int i = 0; i < 24; ++i) {
                    // Positions run past both sides, so that trees are cut by the edges instead of
                    // stopping short of them.
                    const int x = static_cast<int>(random.in(-100, kSize.width + 100));
                    const int base = static_cast<int>(kSize.height * (0.7 + layer * 0.1));
                    const int h = static_cast<int>(random.in(500, 900) * (1 + layer * 0.3));
                    const int w = h / 4;
                    // The apex, then the two base corners: a triangle half as wide as it is tall.
                    std::vector<cv::Point> tree = {{x, base - h}, {x + w, base}, {x - w, base}};
                    cv::fillConvexPoly(image, tree, cv::Scalar(c[0], c[1], c[2]), cv::LINE_AA);
                }
                // Fills the ground from this row's base down, closing the gaps between trunks. The
                // rectangle reaches beyond the picture and OpenCV clips it.
                cv::rectangle(
                    image, cv::Rect(0, static_cast<int>(kSize.height * (0.7 + layer * 0.1)), kSize.width, kSize.height),
                    cv::Scalar(c[0], c[1], c[2]), cv::FILLED);
            }
            return image;
        }
    }
}

cv::Mat3f romantic(int n) {
    Random random(600 + n);
    const std::vector<Colour> pinks = {rgb(255, 170, 200), rgb(255, 120, 160), rgb(255, 220, 230), rgb(240, 80, 120)};
    // The parity of n chooses a light or a dark ground, and n below 2 chooses many small hearts
    // over a few large ones, so the four pictures are the four combinations.
    auto image = n % 2 == 0 ? gradient({rgb(255, 210, 220), rgb(250, 150, 180)})
                            : gradient({rgb(90, 20, 50), rgb(200, 60, 100), rgb(255, 170, 150)});
    glow(image, random, 80, 30, 110, pinks, n % 2 == 0 ? 0.35 : 0.5, 25);
    const int hearts = n < 2 ? 30 : 12;
    for (int i = 0; i < hearts; ++i)
        heart(image, {random.in(0, kSize.width), random.in(0, kSize.height)}, random.in(60, n < 2 ? 160 : 380),
              pinks[i % pinks.size()] * static_cast<float>(random.in(0.85, 1)));
    // Blurs everything drawn so far, hearts included, so the large hearts look out of focus.
    if (n >= 2) cv::GaussianBlur(image, image, cv::Size(0, 0), 6);
    return image;
}

cv::Mat3f travel(int n) {
    Random random(700 + n);
    switch (n % 4) {
        case 0: {  // A city skyline at dusk, with lit windows.
            auto image = gradient({rgb(20, 30, 80), rgb(230, 120, 90)});
            // There is no step here: the body moves x on by the building's width and a random gap,
            // and the last building may run off the right edge.
            for (int x = 0; x < kSize.width;) {
                const int w = static_cast<int>(random.in(90, 220));
                const int top = static_cast<int>(random.in(kSize.height * 0.35, kSize.height * 0.75));
                cv::rectangle(image, cv::Rect(x, top, w, kSize.height - top), cv::Scalar(0.12, 0.08, 0.08), cv::FILLED);
                // Windows 16 wide and 22 high repeat every 34 across and 46 down. Stopping 20
                // short of the right wall leaves a margin of more than 4 pixels beside the last
                // one.
                for (int wy = top + 30; wy < kSize.height; wy += 46)
                    for (int wx = x + 16; wx < x + w - 20; wx += 34)
                        if (random.next() < 0.45)
                            cv::rectangle(image, cv::Rect(wx, wy, 16, 22), cv::Scalar(0.5, 0.85, 1), cv::FILLED);
                x += w + static_cast<int>(random.in(4, 20));
            }
            return image;
        }
        case 1: {  // A beach with a palm.
            auto image = gradient({rgb(90, 180, 240), rgb(200, 235, 255)});
            // The sea is painted down to the bottom and the sand then covers it from 70% of the
            // height, which leaves a strip of water between 55% and 70%.
            cv::rectangle(image, cv::Rect(0, kSize.height * 55 / 100, kSize.width, kSize.height),
                          cv::Scalar(0.75, 0.6, 0.1), cv::FILLED);
            cv::rectangle(image, cv::Rect(0, kSize.height * 70 / 100, kSize.width, kSize.height),
                          cv::Scalar(0.6, 0.85, 0.95), cv::FILLED);
            std::vector<cv::Point> trunk;
            // Climbs from 85% of the height to 35% in 20 steps while the sine bends the trunk
            // about 200 pixels to the right. The last point is the crown that the leaves start
            // from.
            for (int i = 0; i <= 20; ++i)
                trunk.emplace_back(static_cast<int>(kSize.width * 0.2 + std::sin(i * 0.08) * 200),
                                   static_cast<int>(kSize.height * (0.85 - i * 0.025)));
            cv::polylines(image, trunk, false, cv::Scalar(0.2, 0.3, 0.4), 40, cv::LINE_AA);
            for (int leaf = 0; leaf < 7; ++leaf) {
                // Seven leaves fan over the top from 162 to 378 degrees in steps of 36. Rows count
                // downwards, so a negative sine points up; the added 160 lets every tip droop, and
                // the middle one ends only 100 pixels above the crown.
                const double angle = M_PI * (0.9 + leaf * 0.2);
                const cv::Point tip = trunk.back() + cv::Point(static_cast<int>(std::cos(angle) * 420),
                                                               static_cast<int>(std::sin(angle) * 260 + 160));
                // Each leaf is an ellipse centred halfway between crown and tip and turned to the
                // fan's angle.
                cv::ellipse(image, (trunk.back() + tip) / 2, cv::Size(230, 45), angle * 180 / M_PI, 0, 360,
                            cv::Scalar(0.2, 0.55, 0.2), cv::FILLED, cv::LINE_AA);
            }
            return image;
        }
        case 2: {  // Desert dunes under a low sun.
            auto image = gradient({rgb(250, 200, 130), rgb(255, 240, 200)});
            cv::circle(image, cv::Point(kSize.width * 7 / 10, kSize.height * 3 / 10), 150, cv::Scalar(0.85, 0.97, 1),
                       cv::FILLED, cv::LINE_AA);
            // The dunes go from far to near, each lower, darker and smoother, so the nearer one
            // covers the one behind.
            ridge(image, random, 0.6, 0.4, rgb(225, 160, 90));
            ridge(image, random, 0.72, 0.35, rgb(200, 130, 70));
            ridge(image, random, 0.85, 0.3, rgb(170, 100, 50));
            return image;
        }
        default: {  // A road into the mountains.
            auto image = gradient({rgb(100, 160, 220), rgb(230, 230, 240)});
            ridge(image, random, 0.5, 0.55, rgb(110, 120, 150));
            // Flat land hides the foot of the mountains and sets the horizon where the road
            // begins.
            cv::rectangle(image, cv::Rect(0, kSize.height * 6 / 10, kSize.width, kSize.height),
                          cv::Scalar(0.3, 0.55, 0.45), cv::FILLED);
            // Perspective in four corners: 40 pixels wide at the horizon, about 70% of the
            // picture's width at the bottom edge. The corners go around the shape so that the
            // convex fill works.
            std::vector<cv::Point> road = {{kSize.width / 2 - 20, kSize.height * 6 / 10},
                                           {kSize.width / 2 + 20, kSize.height * 6 / 10},
                                           {kSize.width * 85 / 100, kSize.height},
                                           {kSize.width * 15 / 100, kSize.height}};
            cv::fillConvexPoly(image, road, cv::Scalar(0.3, 0.3, 0.32), cv::LINE_AA);
            for (int i = 0; i < 8; ++i) {
                // The power bunches the dashes near the horizon. For i = 4, t is about 0.33: the
                // dash starts near row 1526, is 49 pixels long and 8 thick, against 20 long and 4
                // thick for the first.
                const double t = std::pow(i / 8.0, 1.6);
                const int y = static_cast<int>(kSize.height * (0.62 + 0.38 * t));
                cv::line(image, cv::Point(kSize.width / 2, y),
                         cv::Point(kSize.width / 2, y + static_cast<int>(20 + 90 * t)), cv::Scalar(0.9, 0.95, 1),
                         static_cast<int>(4 + 14 * t), cv::LINE_AA);
            }
            return image;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: BackgroundGenerator <Resources folder> <output folder>\n";
        return 2;
    }
    // Ends the program when there is no password, before any folder or archive is made.
    const std::string password = archivePassword(argv[1]);
    const fs::path out = argv[2];
    fs::create_directories(out);
    struct Category {
        const char* name;
        std::function<cv::Mat3f(int)> render;
        // The number given to n = 0; the other three pictures follow on from it.
        int firstNumber;  // Basic's first two pictures ship with the bundle.
    };
    const Category categories[] = {{"Basic", basic, 3},   {"Abstract", abstractArt, 1}, {"Festive", festive, 1},
                                   {"Galaxy", galaxy, 1}, {"Nature", nature, 1},        {"Romantic", romantic, 1},
                                   {"Travel", travel, 1}};
    for (const auto& category : categories)
        for (int n = 0; n < 4; ++n) {
            cv::Mat3b picture;
            cv::Mat3f rendered = category.render(n);
            // Scales 0...1 to 0...255 and caps what falls outside, which is where light added
            // beyond 1 turns plain white or a full channel.
            rendered.convertTo(picture, CV_8UC3, 255);
            std::vector<unsigned char> jpeg;
            cv::imencode(".jpg", picture, jpeg, {cv::IMWRITE_JPEG_QUALITY, 88});
            // Basic's n = 0 gives Basic_3.jpg, stored under that name inside Basic_3.jpg.zip.
            const std::string name =
                std::string(category.name) + "_" + std::to_string(category.firstNumber + n) + ".jpg";
            ZipWriter zip((out / (name + ".zip")).string());
            // An archive counts as written only once close succeeds. The first failure ends the
            // run with 1 and leaves the archives already finished in the folder.
            if (!zip.addFile(name, jpeg, password) || !zip.close()) {
                std::cerr << "cannot write " << name << ".zip\n";
                return 1;
            }
        }
    return 0;
}
