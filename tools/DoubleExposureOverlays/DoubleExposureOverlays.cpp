// Draws the downloadable double-exposure overlays: scenes with strong silhouettes against
// bright areas (tree lines, skylines, mountains, stars, waves, flowers), which show well
// through a person, and packs each into the catalogue's password-protected archive.
// Usage: DoubleExposureOverlays <Resources folder>

#include "Platform/Zip/ZipWriter.h"
#include "tools/ArchivePassword.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>

namespace fs = std::filesystem;

namespace {

// Width by height. Several scenes place shapes at fixed pixel offsets, so another size changes
// their composition.
const cv::Size kSize(1200, 1600);

cv::Mat sky(cv::Scalar top, cv::Scalar bottom) {
    cv::Mat image(kSize, CV_8UC3);
    for (int y = 0; y < kSize.height; ++y) {
        // Dividing by height - 1 makes t exactly 0 on row 0 and exactly 1 on row 1599, so both end
        // colours appear unmixed.
        const double t = double(y) / (kSize.height - 1);
        image.row(y).setTo(top * (1 - t) + bottom * t);
    }
    return image;
}

// A filled ridge line: height(x) in pixels from the bottom.
void ridge(cv::Mat& image, const std::function<double(int)>& height, cv::Scalar colour) {
    // Starting and ending at the bottom corners closes the polygon along the lower edge, so all
    // the area under the curve is filled.
    std::vector<cv::Point> outline{{0, kSize.height}};
    for (int x = 0; x <= kSize.width; x += 4) outline.emplace_back(x, kSize.height - int(height(x)));
    outline.emplace_back(kSize.width, kSize.height);
    cv::fillPoly(image, std::vector<std::vector<cv::Point>>{outline}, colour, cv::LINE_AA);
}

// Stacks four widening, overlapping triangles above a short trunk that stands on base. With tall =
// 360 the tiers start 0, 72, 144 and 216 below the tip, each 120 high, with half-widths 72, 112,
// 152 and 192; the trunk fills the last 60 pixels.
void pine(cv::Mat& image, int x, int base, int tall, cv::Scalar colour) {
    for (int tier = 0; tier < 4; ++tier) {
        const int top = base - tall + tier * tall / 5, width = tall / 5 + tier * tall / 9;
        std::vector<cv::Point> tri{{x, top}, {x - width, top + tall / 3}, {x + width, top + tall / 3}};
        cv::fillConvexPoly(image, tri, colour, cv::LINE_AA);
    }
    cv::rectangle(image, cv::Rect(x - tall / 40, base - tall / 6, tall / 20 + 1, tall / 6), colour, cv::FILLED);
}

cv::Mat forest(std::mt19937& random, cv::Scalar top, cv::Scalar bottom) {
    cv::Mat image = sky(top, bottom);
    std::uniform_int_distribution<int> height(380, 760), jitter(-30, 30);
    for (int layer = 0; layer < 2; ++layer) {
        // The paler trees are drawn first, so the darker, shorter front row covers them and gives
        // depth.
        const cv::Scalar colour = layer == 0 ? cv::Scalar(70, 80, 60) : cv::Scalar(20, 28, 18);
        // Starting left of the picture and running past its right side lets branches cross both
        // edges. The step stays between 40 and 100, so x always advances.
        for (int x = -40; x < kSize.width + 60; x += 70 + jitter(random))
            pine(image, x, kSize.height - layer * 40, height(random) - layer * 120, colour);
    }
    return image;
}

cv::Mat skyline(std::mt19937& random) {
    cv::Mat image = sky({250, 215, 170}, {120, 170, 250});
    std::uniform_int_distribution<int> width(60, 150), tall(300, 900);
    for (int x = 0; x < kSize.width;) {
        const int w = width(random), h = tall(random);
        cv::rectangle(image, cv::Rect(x, kSize.height - h, w, h), {45, 35, 30}, cv::FILLED);
        // Each window has about one chance in three of being lit. The bounds keep windows inside
        // the walls: a building 60 wide gets columns at offsets 10 and 32 only.
        for (int wy = kSize.height - h + 20; wy < kSize.height - 20; wy += 36)
            for (int wx = x + 10; wx < x + w - 14; wx += 22)
                if (random() % 3 == 0) cv::rectangle(image, cv::Rect(wx, wy, 10, 16), {120, 210, 250}, cv::FILLED);
        // Leaves a 4-pixel strip of sky between neighbours; the last building may run past the
        // right edge, where drawing is clipped.
        x += w + 4;
    }
    return image;
}

cv::Mat mountains(cv::Scalar top, cv::Scalar bottom, double phase) {
    cv::Mat image = sky(top, bottom);
    // Ridges go from far to near, each lower and darker than the one before, so nearer ones cover
    // the feet of those behind. The far ridge stays within 490 to 1150 pixels of height, the near
    // one within 190 to 410. Phase shifts only the two back ridges.
    ridge(image, [phase](int x) { return 820 + 240 * std::sin(x * 0.006 + phase) + 90 * std::sin(x * 0.021); }, {150, 120, 110});
    ridge(image, [phase](int x) { return 560 + 200 * std::sin(x * 0.009 + 2 * phase) + 60 * std::sin(x * 0.035); }, {90, 60, 55});
    ridge(image, [](int x) { return 300 + 80 * std::sin(x * 0.013) + 30 * std::sin(x * 0.05); }, {40, 28, 25});
    return image;
}

cv::Mat starfield(std::mt19937& random) {
    cv::Mat image = sky({40, 10, 10}, {110, 50, 30});
    std::uniform_int_distribution<int> x(0, kSize.width - 1), y(0, kSize.height - 1), size(1, 4);
    for (int i = 0; i < 1400; ++i) cv::circle(image, {x(random), y(random)}, size(random) / 2 + 1, {255, 245, 235}, cv::FILLED, cv::LINE_AA);
    cv::Mat glow = cv::Mat::zeros(kSize, CV_8UC3);
    cv::ellipse(glow, {kSize.width / 2, kSize.height / 2}, {kSize.width, 160}, -35, 0, 360, {200, 150, 170}, cv::FILLED);
    // The zero kernel size lets OpenCV derive it from the sigma of 90, which melts the tilted
    // ellipse into a soft band. The add that follows saturates at 255 instead of wrapping.
    cv::GaussianBlur(glow, glow, {0, 0}, 90);
    cv::add(image, glow, image);
    return image;
}

cv::Mat waves() {
    cv::Mat image = sky({245, 225, 200}, {200, 140, 60});
    for (int band = 0; band < 9; ++band) {
        // Bases run from 700 down to 1580, and each band fills to the bottom, so later, darker
        // bands overlap earlier ones and leave only their crests visible.
        const int base = 700 + band * 110;
        const cv::Scalar colour(150 - band * 12, 100 - band * 8, 20 + band * 2);
        std::vector<cv::Point> outline{{0, kSize.height}};
        for (int x = 0; x <= kSize.width; x += 4)
            outline.emplace_back(x, base + int(35 * std::sin(x * 0.012 + band * 1.3) + 15 * std::sin(x * 0.05 + band)));
        outline.emplace_back(kSize.width, kSize.height);
        cv::fillPoly(image, std::vector<std::vector<cv::Point>>{outline}, colour, cv::LINE_AA);
    }
    return image;
}

cv::Mat flowers(std::mt19937& random) {
    cv::Mat image = sky({235, 240, 250}, {200, 235, 215});
    std::uniform_int_distribution<int> x(0, kSize.width), y(300, kSize.height), radius(40, 110);
    const cv::Scalar petals[] = {{150, 80, 230}, {90, 140, 250}, {200, 120, 240}, {120, 60, 200}};
    for (int i = 0; i < 70; ++i) {
        const cv::Point centre(x(random), y(random));
        const int r = radius(random);
        // The stem comes first so that the petals and centre cover its upper end.
        cv::line(image, centre, {centre.x + 10, kSize.height}, {60, 130, 50}, 6, cv::LINE_AA);
        for (int p = 0; p < 6; ++p) {
            // Petals sit 60 degrees apart, and adding i turns each flower differently. The angle
            // is in radians for cos and sin, and is converted to degrees for cv::ellipse.
            const double a = p * M_PI / 3 + i;
            cv::ellipse(image, {centre.x + int(r * 0.6 * std::cos(a)), centre.y + int(r * 0.6 * std::sin(a))},
                        {r / 2, r / 4}, a * 180 / M_PI, 0, 360, petals[i % 4], cv::FILLED, cv::LINE_AA);
        }
        // Petals begin about 0.1 r from the centre, so this disc of 0.2 r hides their inner ends.
        cv::circle(image, centre, r / 5, {60, 200, 250}, cv::FILLED, cv::LINE_AA);
    }
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: DoubleExposureOverlays <Resources folder> <generated bundle folder>\n";
        return 2;
    }
    const fs::path resources = argv[1], archives = fs::path(argv[2]) / "Catalogue" / "Archives";
    const std::string password = archivePassword(resources);
    // The fixed seed makes reruns with the same standard library draw the same scenes. One
    // generator serves the whole list, which is evaluated in order, so adding, moving or changing
    // a scene that draws from it alters the random scenes after it.
    std::mt19937 random(14);
    const std::vector<cv::Mat> scenes = {
        forest(random, {250, 235, 215}, {170, 200, 235}),  // pines against a pale morning sky
        skyline(random),
        mountains({250, 220, 190}, {140, 190, 250}, 0.3),
        starfield(random),
        waves(),
        flowers(random),
        forest(random, {200, 230, 255}, {120, 170, 250}),  // a tree line at sunset
        mountains({235, 230, 250}, {180, 200, 220}, 2.1),
    };
    fs::create_directories(archives);
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        // Numbering starts at 3 because the catalogue generator writes number 2; the eight scenes
        // become doubleExpo_3 to doubleExpo_10.
        const std::string name = "doubleExpo_" + std::to_string(i + 3) + ".jpg";
        std::vector<unsigned char> jpeg;
        cv::imencode(".jpg", scenes[i], jpeg, {cv::IMWRITE_JPEG_QUALITY, 88});
        ZipWriter zip((archives / (name + ".zip")).string());
        // The first failure stops the run, leaving the archives already finished on disk.
        if (!zip.addFile(name, jpeg, password) || !zip.close()) return 1;
    }
    std::cout << "double-exposure overlays written to " << archives << "\n";
    return 0;
}
