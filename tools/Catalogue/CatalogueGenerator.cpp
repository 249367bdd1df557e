// Draws the built-in and downloadable content pictures and packs the catalogue's
// archives with the archive password (from $BRELLUM_ARCHIVE_PASSWORD or the bundle's
// ArchiveSettings.plist). Usage: CatalogueGenerator <Resources folder>

#include "Platform/Zip/ZipWriter.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

Bytes encode(const cv::Mat& image, const std::string& extension) {
    Bytes bytes;
    std::vector<int> options;
    if (extension == ".jpg") options = {cv::IMWRITE_JPEG_QUALITY, 82};
    if (extension == ".png") options = {cv::IMWRITE_PNG_COMPRESSION, 9};
    cv::imencode(extension, image, bytes, options);
    return bytes;
}

void save(const fs::path& path, const Bytes& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// A vertical two-colour gradient with soft discs: sky-like overlays and backgrounds.
cv::Mat scenery(cv::Size size, cv::Scalar top, cv::Scalar bottom, int seed) {
    cv::Mat image(size, CV_8UC3);
    for (int y = 0; y < size.height; ++y) {
        const double t = static_cast<double>(y) / (size.height - 1);
        image.row(y).setTo(top * (1 - t) + bottom * t);
    }
    cv::Mat glow = cv::Mat::zeros(size, CV_8UC3);
    for (int i = 0; i < 5; ++i) {
        const cv::Point centre((seed * 97 + i * 131) % size.width, (seed * 53 + i * 71) % size.height);
        cv::circle(glow, centre, size.width / (6 + i), cv::Scalar(255, 255, 255), cv::FILLED, cv::LINE_AA);
    }
    cv::GaussianBlur(glow, glow, cv::Size(0, 0), size.width / 30.0);
    cv::addWeighted(image, 1.0, glow, 0.35, 0, image);
    return image;
}

// An Archimedean spiral stroke on a transparent canvas; the back layer takes the inner turns.
cv::Mat spiral(cv::Size size, cv::Scalar colour, double startTurn, double endTurn, int thickness) {
    cv::Mat image = cv::Mat::zeros(size, CV_8UC4);
    std::vector<cv::Point> points;
    const cv::Point2d centre(size.width / 2.0, size.height / 2.0);
    const double growth = size.width / 2.2 / (2 * M_PI * 4);
    for (double angle = startTurn * 2 * M_PI; angle <= endTurn * 2 * M_PI; angle += 0.02)
        points.emplace_back(centre + growth * angle * cv::Point2d(std::cos(angle), std::sin(angle)));
    cv::polylines(image, points, false, colour, thickness, cv::LINE_AA);
    return image;
}

// A rounded frame with a transparent middle.
cv::Mat frame(cv::Size size, cv::Scalar colour, int border) {
    cv::Mat image = cv::Mat::zeros(size, CV_8UC4);
    cv::rectangle(image, cv::Rect(0, 0, size.width, size.height), colour, cv::FILLED);
    cv::rectangle(image, cv::Rect(border, border, size.width - 2 * border, size.height - 2 * border),
                  cv::Scalar(0, 0, 0, 0), cv::FILLED);
    // Pearls along the middle of the border, five per side.
    const int middle = border / 2;
    for (int i = 0; i < 5; ++i) {
        const int x = middle + i * (size.width - border) / 4;
        const int y = middle + i * (size.height - border) / 4;
        for (const cv::Point& dot : {cv::Point(x, middle), cv::Point(x, size.height - middle), cv::Point(middle, y),
                                     cv::Point(size.width - middle, y)})
            cv::circle(image, dot, border / 3, cv::Scalar(255, 255, 255, 255), cv::FILLED, cv::LINE_AA);
    }
    return image;
}

cv::Mat thumbnail(const cv::Mat& image, int side) {
    cv::Mat small;
    cv::resize(image, small, cv::Size(side, side), 0, 0, cv::INTER_AREA);
    return small;
}

std::string archivePassword(const fs::path& resources) {
    if (const char* value = std::getenv("BRELLUM_ARCHIVE_PASSWORD"); value && *value) return value;
    std::ifstream in(resources / "ArchiveSettings.plist");
    std::stringstream text;
    text << in.rdbuf();
    std::smatch match;
    const std::string plist = text.str();
    if (std::regex_search(plist, match, std::regex("<key>ArchivePassword</key>\\s*<string>([^<]*)</string>")))
        return match[1];
    std::cerr << "no archive password setting\n";
    std::exit(1);
}

void pack(const fs::path& archive, const std::vector<std::pair<std::string, Bytes>>& entries,
          const std::string& password) {
    fs::create_directories(archive.parent_path());
    ZipWriter zip(archive.string());
    for (const auto& [name, bytes] : entries)
        if (!zip.addFile(name, bytes, password)) std::exit(1);
    if (!zip.close()) std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: CatalogueGenerator <Resources folder>\n";
        return 2;
    }
    const fs::path resources = argv[1];
    const fs::path builtIn = resources / "Catalogue" / "BuiltIn";
    const fs::path archives = resources / "Catalogue" / "Archives";
    const std::string password = archivePassword(resources);
    const cv::Size picture(480, 640);
    const cv::Size square(400, 400);

    // Built-in items of the bundle.
    save(builtIn / "doubleExpo_demo.jpg", encode(scenery(picture, {120, 60, 20}, {40, 160, 230}, 1), ".jpg"));
    save(builtIn / "Basic_1.jpg", encode(scenery(picture, {200, 150, 90}, {240, 230, 200}, 2), ".jpg"));
    save(builtIn / "spiral_1_front.png", encode(spiral(square, {255, 215, 120, 255}, 2.5, 4, 10), ".png"));
    save(builtIn / "spiral_1_back.png", encode(spiral(square, {255, 215, 120, 255}, 0.5, 2.5, 10), ".png"));
    save(builtIn / "spiral_1_icon.png", encode(thumbnail(spiral(square, {255, 215, 120, 255}, 0.5, 4, 14), 96), ".png"));
    const cv::Mat portrait = frame(square, {90, 60, 200, 255}, 40);
    save(builtIn / "portraitAsset_1.png", encode(portrait, ".png"));
    save(builtIn / "portraitThumb1.png", encode(thumbnail(portrait, 96), ".png"));

    // One downloadable item of every kind.
    pack(archives / "doubleExpo_2.jpg.zip",
         {{"doubleExpo_2.jpg", encode(scenery(picture, {60, 20, 90}, {120, 180, 250}, 3), ".jpg")}}, password);
    pack(archives / "Basic_2.jpg.zip",
         {{"Basic_2.jpg", encode(scenery(picture, {90, 160, 60}, {220, 240, 210}, 4), ".jpg")}}, password);
    const cv::Scalar gold(40, 190, 240, 255);
    pack(archives / "Gold Swirl 2.zip",
         {{"Gold Swirl 2/gold_swirl_2_front.png", encode(spiral(square, gold, 2.5, 4, 12), ".png")},
          {"Gold Swirl 2/gold_swirl_2_back.png", encode(spiral(square, gold, 0.5, 2.5, 12), ".png")},
          {"Gold Swirl 2/gold_swirl_2_icon.png", encode(thumbnail(spiral(square, gold, 0.5, 4, 16), 96), ".png")}},
         password);
    const cv::Mat teal = frame(square, {160, 140, 30, 255}, 48);
    pack(archives / "portraitAsset_2.zip",
         {{"portraitAsset_2.png", encode(teal, ".png")}, {"portraitThumb2.png", encode(thumbnail(teal, 96), ".png")}},
         password);
    std::cout << "catalogue written to " << resources << "\n";
    return 0;
}
