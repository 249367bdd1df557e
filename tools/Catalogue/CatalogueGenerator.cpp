// Draws the first downloadable background and double-exposure overlay of the catalogue and
// packs each into its archive with the archive password (from $BRELLUM_ARCHIVE_PASSWORD or the
// bundle's ArchiveSettings.plist) in the generated bundle (Catalogue/Archives); the build runs
// it. The built-in background and overlay are committed, redrawn on request. The portrait
// frames and spiral sets come from tools/PortraitSpiralCatalogue.
// Usage: CatalogueGenerator <Resources folder> <generated bundle folder>
//        CatalogueGenerator --built-in <Resources folder>

#include "tools/Catalogue/CatalogueWriting.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;

namespace {

using namespace catalogue;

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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: CatalogueGenerator <Resources folder> <generated bundle folder>\n"
                     "       CatalogueGenerator --built-in <Resources folder>\n";
        return 2;
    }
    const cv::Size picture(480, 640);
    if (std::string(argv[1]) == "--built-in") {
        const fs::path builtIn = fs::path(argv[2]) / "Catalogue" / "BuiltIn";
        save(builtIn / "doubleExpo_demo.jpg", encode(scenery(picture, {120, 60, 20}, {40, 160, 230}, 1), ".jpg"));
        save(builtIn / "Basic_1.jpg", encode(scenery(picture, {200, 150, 90}, {240, 230, 200}, 2), ".jpg"));
        std::cout << "built-in background and overlay written to " << builtIn << "\n";
        return 0;
    }
    const fs::path archives = fs::path(argv[2]) / "Catalogue" / "Archives";
    const std::string password = archivePassword(argv[1]);
    pack(archives / "doubleExpo_2.jpg.zip",
         {{"doubleExpo_2.jpg", encode(scenery(picture, {60, 20, 90}, {120, 180, 250}, 3), ".jpg")}}, password);
    pack(archives / "Basic_2.jpg.zip",
         {{"Basic_2.jpg", encode(scenery(picture, {90, 160, 60}, {220, 240, 210}, 4), ".jpg")}}, password);
    std::cout << "first background and overlay archives written to " << archives << "\n";
    return 0;
}
