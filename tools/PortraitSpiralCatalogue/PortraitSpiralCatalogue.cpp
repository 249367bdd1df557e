// Draws the portrait frames and the spiral, border and wing sets of the catalogue. The build
// packs the downloadable ones as archives with the archive password into the generated bundle
// (Catalogue/Archives); the built-in items (Catalogue/BuiltIn) and the portrait editor's
// transparent canvas picture and placeholder tile are committed, redrawn on request.
// Usage: PortraitSpiralCatalogue <Resources folder> <generated bundle folder>
//        PortraitSpiralCatalogue --built-in <Resources folder>

#include "tools/Catalogue/CatalogueWriting.h"
#include "tools/PortraitSpiralCatalogue/Drawings.h"

#include <opencv2/imgproc.hpp>

#include <cctype>
#include <iostream>

using namespace catalogue;

namespace {

// The position in this list is the item's number: entry 0 becomes portraitAsset_1 and is the
// built-in one. Inserting or reordering entries changes which picture a file name stands for, so
// new frames belong at the end. The colours are top, bottom and ornament, in BGR.
const std::vector<FrameStyle> kFrames = {
    {FrameShape::disc, {200, 120, 110}, {120, 40, 90}, {240, 230, 250}},
    {FrameShape::arch, {170, 160, 40}, {90, 110, 20}, {220, 250, 240}},
    {FrameShape::hexagon, {60, 180, 230}, {30, 110, 200}, {220, 245, 255}},
    {FrameShape::heart, {170, 110, 240}, {110, 50, 200}, {235, 225, 255}},
    {FrameShape::roundedSquare, {210, 140, 60}, {140, 70, 30}, {255, 235, 200}},
    {FrameShape::flower, {80, 150, 250}, {40, 90, 220}, {215, 240, 255}},
};

// The category gives the archive and folder names as written, and the file names in lower case.
struct SpiralGroup {
    std::string category;
    std::vector<SpiralStyle> styles;
};

// Order matters here too, as numbers follow from positions within a group. After the two colours
// come turns and thickness: ribbons use both, borders use only the thickness, and wings use
// neither, hence their zeros. A ribbon's turns must be above zero, because its height is divided
// by the total angle.
const std::vector<SpiralGroup> kSpiralGroups = {
    {"Spiral",
     {{SpiralKind::ribbon, {80, 200, 250}, {40, 120, 240}, 3.0, 28},
      {SpiralKind::ribbon, {240, 160, 90}, {200, 80, 160}, 3.5, 24},
      {SpiralKind::ribbon, {120, 230, 120}, {40, 160, 60}, 2.5, 34},
      {SpiralKind::ribbon, {180, 120, 250}, {250, 220, 120}, 4.0, 20},
      {SpiralKind::ribbon, {250, 250, 250}, {190, 190, 200}, 3.0, 30}}},
    {"Border",
     {{SpiralKind::border, {60, 170, 230}, {200, 240, 255}, 0, 36},
      {SpiralKind::border, {200, 120, 60}, {250, 220, 180}, 0, 30},
      {SpiralKind::border, {90, 60, 200}, {210, 200, 250}, 0, 40},
      {SpiralKind::border, {70, 160, 70}, {200, 240, 200}, 0, 28},
      {SpiralKind::border, {230, 230, 230}, {120, 120, 130}, 0, 34},
      {SpiralKind::border, {40, 40, 200}, {120, 220, 250}, 0, 32}}},
    {"Wings",
     {{SpiralKind::wings, {250, 250, 250}, {230, 210, 190}, 0, 0},
      {SpiralKind::wings, {60, 60, 70}, {140, 120, 160}, 0, 0},
      {SpiralKind::wings, {90, 200, 250}, {40, 120, 240}, 0, 0},
      {SpiralKind::wings, {250, 170, 120}, {240, 100, 60}, 0, 0},
      {SpiralKind::wings, {190, 140, 250}, {250, 200, 240}, 0, 0},
      {SpiralKind::wings, {120, 220, 160}, {60, 150, 90}, 0, 0}}},
};

std::string lowered(std::string text) {
    // tolower is undefined for negative values other than EOF, which a plain char may hold, so
    // each character passes through unsigned char.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

cv::Mat thumbnail(const cv::Mat& image, int side) {
    cv::Mat small;
    // Area averaging keeps thin outlines and beads smooth when 725 pixels shrink to 128. The
    // result is always square, so the input should be too.
    cv::resize(image, small, cv::Size(side, side), 0, 0, cv::INTER_AREA);
    return small;
}

// A neutral rounded tile shown while a picture downloads.
cv::Mat placeholder() {
    cv::Mat tile = cv::Mat::zeros(128, 128, CV_8UC4);
    const cv::Scalar grey(72, 72, 76, 255);
    // Two crossing bars leave 20 pixel corners for the circles to round. Centres at 20 and 107
    // with radius 20 reach pixels 0 and 127, the tile's outer edges.
    cv::rectangle(tile, cv::Rect(20, 0, 88, 128), grey, cv::FILLED);
    cv::rectangle(tile, cv::Rect(0, 20, 128, 88), grey, cv::FILLED);
    for (const cv::Point& c : {cv::Point(20, 20), cv::Point(107, 20), cv::Point(20, 107), cv::Point(107, 107)})
        cv::circle(tile, c, 20, grey, cv::FILLED, cv::LINE_AA);
    return tile;
}

// Where the pictures go: the committed built-in items, or the downloadable items' archives.
struct Destination {
    // One of the two folders is filled in and the other stays empty; a non-empty builtIn selects
    // the built-in mode. The password matters only when packing archives.
    fs::path builtIn, archives;
    std::string password;
    bool forBuiltIn() const { return !builtIn.empty(); }
};

// Frame 1 is built in; the others download, numbered from 2 so the built-in one stays first.
void writeFrames(const Destination& to) {
    for (std::size_t i = 0; i < kFrames.size(); ++i) {
        const bool builtInItem = i == 0;
        // Each run handles one half of the list and skips the rest before drawing it. The built-in
        // run takes only entry 0, and the archive run takes entries 1 to 5 as items 2 to 6.
        if (builtInItem != to.forBuiltIn()) continue;
        const cv::Mat frame = drawFrame(kFrames[i]);
        const std::string n = std::to_string(i + 1);
        const Bytes picture = encode(frame, ".png"), thumb = encode(thumbnail(frame, 128), ".png");
        if (to.forBuiltIn()) {
            // Only entry 0 gets here, so the number 1 can stand in the names.
            save(to.builtIn / "portraitAsset_1.png", picture);
            save(to.builtIn / "portraitThumb1.png", thumb);
        } else {
            pack(to.archives / ("portraitAsset_" + n + ".zip"),
                 {{"portraitAsset_" + n + ".png", picture}, {"portraitThumb" + n + ".png", thumb}}, to.password);
        }
    }
}

// Spiral 1 is built in; the archives hold "<Name N>/<name_n>_{back,front,icon}.png".
void writeSpiralSets(const Destination& to) {
    for (const auto& group : kSpiralGroups) {
        for (std::size_t i = 0; i < group.styles.size(); ++i) {
            // Only the Spiral group has a built-in item, so its count starts at 1 and the other
            // groups start at 2. Spiral therefore packs items 2 to 5, while Border and Wings pack
            // 2 to 7. The test compares the category text: renaming that group would shift its
            // numbers and leave the built-in run without a spiral set.
            const int number = static_cast<int>(i) + (group.category == "Spiral" ? 1 : 2);
            const bool builtInItem = number == 1;
            if (builtInItem != to.forBuiltIn()) continue;
            const SpiralSet set = drawSpiralSet(group.styles[i]);
            // The first border gives "Border 2.zip", holding "Border 2/border_2_back.png" and its
            // front and icon.
            const std::string item = group.category + " " + std::to_string(number);
            const std::string base = lowered(group.category) + "_" + std::to_string(number);
            const Bytes back = encode(set.back, ".png"), front = encode(set.front, ".png"), icon = encode(set.icon, ".png");
            if (to.forBuiltIn()) {
                save(to.builtIn / (base + "_back.png"), back);
                save(to.builtIn / (base + "_front.png"), front);
                save(to.builtIn / (base + "_icon.png"), icon);
                continue;
            }
            pack(to.archives / (item + ".zip"),
                 {{item + "/" + base + "_back.png", back}, {item + "/" + base + "_front.png", front},
                  {item + "/" + base + "_icon.png", icon}},
                 to.password);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: PortraitSpiralCatalogue <Resources folder> <generated bundle folder>\n"
                     "       PortraitSpiralCatalogue --built-in <Resources folder>\n";
        return 2;
    }
    // Both forms take two arguments, so the first one decides the mode: the flag, or else the
    // Resources folder.
    if (std::string(argv[1]) == "--built-in") {
        const fs::path resources = argv[2];
        // Every frame is drawn into this square by the editor: exactly 1000 × 1000 at scale 1.
        save(resources / "Images" / "Portrait" / "TransparentImage.png",
             encode(cv::Mat::zeros(1000, 1000, CV_8UC4), ".png"));
        save(resources / "Images" / "Portrait" / "placeholder.png", encode(placeholder(), ".png"));
        const Destination to{resources / "Catalogue" / "BuiltIn", {}, {}};
        writeFrames(to);
        writeSpiralSets(to);
        std::cout << "built-in portrait frames and spiral sets written to " << resources << "\n";
        return 0;
    }
    const fs::path archives = fs::path(argv[2]) / "Catalogue" / "Archives";
    // The empty first field switches both writers to packing. The password is obtained from the
    // Resources folder once and shared by all archives.
    const Destination to{{}, archives, archivePassword(argv[1])};
    writeFrames(to);
    writeSpiralSets(to);
    std::cout << "portrait frame and spiral set archives written to " << archives << "\n";
    return 0;
}
