// A JPEG whose scans hold too little data for the size it claims is refused before decoding, at
// the grid's size and at full size; real pictures with the least data a coder writes still open.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "PixelProbe.h"
#include "Platform/CoreGraphics/CGImageCodec.h"
#include "Platform/CoreGraphics/CGImageFormats.h"
#include "tests/Support/JPEGRowWriter.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Encoding {
    int components = 3;        // 1: grey
    int lumaH = 2, lumaV = 2;  // 4:2:0, libjpeg's default
    bool fittedTables = true;  // Huffman codes fitted to the picture: a flat one costs the fewest bits
    bool progressive = false;
    bool arithmetic = false;
    bool scanPerComponent = false;  // each component in scans of its own (DC first when progressive)
    int restartRows = 0;
    int quality = 100;
};

// libjpeg, a row at a time: the pixels of a 108 MP picture are never held.
template <typename FillRow>
Bytes encode(int width, int height, const Encoding& e, FillRow fillRow) {
    std::vector<jpeg_scan_info> scans;
    const auto configure = [&](jpeg_compress_struct& info) {
        jpeg_set_quality(&info, e.quality, TRUE);
        info.write_JFIF_header = FALSE;
        info.optimize_coding = e.fittedTables;
        info.arith_code = e.arithmetic;
        info.restart_in_rows = e.restartRows;
        info.comp_info[0].h_samp_factor = e.lumaH;
        info.comp_info[0].v_samp_factor = e.lumaV;
        if (e.progressive) jpeg_simple_progression(&info);
        if (!e.scanPerComponent) return;
        for (int pass = 0; pass < (e.progressive ? 2 : 1); ++pass)
            for (int c = 0; c < e.components; ++c) {
                jpeg_scan_info scan{};
                scan.comps_in_scan = 1;
                scan.component_index[0] = c;
                scan.Ss = e.progressive && pass == 1 ? 1 : 0;
                scan.Se = e.progressive && pass == 0 ? 0 : 63;
                scans.push_back(scan);
            }
        info.scan_info = scans.data();
        info.num_scans = static_cast<int>(scans.size());
    };
    return writeJPEGRows(width, height, e.components, e.components == 1 ? JCS_GRAYSCALE : JCS_RGB, configure,
                         fillRow);
}

Bytes flat(int width, int height, const Encoding& e = {}) {
    return encode(width, height, e, [&](int, std::uint8_t* row) { std::fill_n(row, width * e.components, 128); });
}

// Every pixel different: what a detailed photo costs.
Bytes noise(int width, int height) {
    Encoding e;
    e.quality = 90;
    std::uint32_t state = 12345;
    return encode(width, height, e, [&](int, std::uint8_t* row) {
        for (int i = 0; i < width * 3; ++i)
            row[i] = static_cast<std::uint8_t>((state = state * 1664525 + 1013904223) >> 24);
    });
}

// The same file with its frame claiming another size.
Bytes claiming(Bytes jpeg, std::uint32_t width, std::uint32_t height) {
    CGImageFormats::forEachJPEGSegment(
        jpeg.data(), jpeg.size(), [&](std::uint8_t marker, const std::uint8_t* data, std::size_t) {
            if (!CGImageFormats::isJPEGStartOfFrame(marker)) return true;
            auto* frame = const_cast<std::uint8_t*>(data);
            frame[1] = height >> 8, frame[2] = height & 0xFF, frame[3] = width >> 8, frame[4] = width & 0xFF;
            return false;
        });
    return jpeg;
}

// Where each scan's header starts, and where its data does.
struct Scan {
    std::size_t marker, data;
};
std::vector<Scan> scans(const Bytes& jpeg) {
    std::vector<Scan> found;
    for (std::size_t at = 2; at + 4 <= jpeg.size(); ++at)
        if (jpeg[at] == 0xFF && jpeg[at + 1] == 0xDA)
            found.push_back({at, at + 2 + ((jpeg[at + 2] << 8) | jpeg[at + 3])});
    return found;
}

// The first `end` bytes, then the end marker, as a writer that stopped early leaves a file.
Bytes endedAt(const Bytes& jpeg, std::size_t end) {
    Bytes cut(jpeg.begin(), jpeg.begin() + end);
    if (cut.back() == 0xFF) cut.pop_back();
    cut.insert(cut.end(), {0xFF, 0xD9});
    return cut;
}

}  // namespace

// A few hundred bytes claiming any size, as the grid and the full-size open ask for it. The walk
// over the file's segments refuses it, so no decoder runs and nothing of its size is allocated.
TEST(JPEGScanData, BombsOfEveryClaimedSizeAreRefusedBeforeAnyDecoding) {
    Encoding progressive, grey;
    progressive.progressive = true;
    grey.components = 1;
    const struct {
        const char* what;
        Bytes small;
    } files[] = {{"baseline", flat(16, 16)}, {"progressive", flat(16, 16, progressive)}, {"grey", flat(8, 8, grey)}};
    const struct {
        std::uint32_t width, height;
    } claims[] = {{40000, 40000}, {20000, 20000}, {12000, 9000}, {10000, 10000}, {3000, 2000}};
    for (const auto& file : files)
        for (const auto& claim : claims) {
            const Bytes bomb = claiming(file.small, claim.width, claim.height);
            const std::string what = std::string(file.what) + " " + std::to_string(claim.width) + " x " +
                                     std::to_string(claim.height) + ", " + std::to_string(bomb.size()) + " bytes";
            const auto promised = CGImageCodec::storedSize(bomb.data(), bomb.size());
            ASSERT_TRUE(promised) << what;
            ASSERT_EQ(promised->width, claim.width) << what;
            EXPECT_FALSE(CGImageFormats::jpegDataCanFill(bomb.data(), bomb.size())) << what;
            EXPECT_FALSE(CGImageCodec::decode(bomb.data(), bomb.size(), 256)) << what << ", grid";
            EXPECT_FALSE(CGImageCodec::decode(bomb.data(), bomb.size())) << what << ", full size";
        }
}

// The floor is what a flat picture costs at quality 100 with fitted codes; each layout of blocks
// (sampling, scans of one component, odd sides, restarts) must be counted as the decoder counts it.
TEST(JPEGScanData, RealPicturesWithTheLeastDataStillOpen) {
    Encoding progressive, standardTables, grey, wide, perComponent, progressivePerComponent, arithmetic;
    progressive.progressive = true;
    standardTables.fittedTables = false;
    standardTables.lumaH = standardTables.lumaV = 1;
    standardTables.restartRows = 1;
    grey.components = 1;
    wide.lumaH = 4, wide.lumaV = 1;
    perComponent.scanPerComponent = true;
    progressivePerComponent.progressive = progressivePerComponent.scanPerComponent = true;
    arithmetic.arithmetic = true;
    arithmetic.fittedTables = false;  // an arithmetic coder adapts instead
    const Bytes flatPhoto = flat(12000, 9000);
    Bytes withTrailer = flatPhoto;
    for (int i = 0; i < 4096; ++i) withTrailer.push_back(i % 7 == 0 ? 0xFF : static_cast<std::uint8_t>(i));
    const struct {
        const char* what;
        Bytes bytes;
        int fullWidth, gridWidth;  // a grid cell asks for a 256 px shorter side
        bool flatGrey = true;
    } rows[] = {
        {"flat 108 MP", flatPhoto, 6000, 1500},
        {"flat 108 MP, progressive", flat(12000, 9000, progressive), 6000, 1500},
        {"flat 108 MP, data after its end", withTrailer, 6000, 1500},
        {"standard tables, 4:4:4, a restart every row", flat(2001, 1499, standardTables), 2001, 501},
        {"grey", flat(2001, 1499, grey), 2001, 501},
        {"4:1:1", flat(2001, 1499, wide), 2001, 501},
        {"a scan per component", flat(2001, 1499, perComponent), 2001, 501},
        {"progressive, a scan per component", flat(2001, 1499, progressivePerComponent), 2001, 501},
        // Running out of data is legal for an arithmetic coder: no floor is provable there.
        {"arithmetic coded", flat(2001, 1499, arithmetic), 2001, 501},
        {"detailed", noise(640, 480), 640, 640, false},
    };
    for (const auto& row : rows) {
        EXPECT_TRUE(CGImageFormats::jpegDataCanFill(row.bytes.data(), row.bytes.size())) << row.what;
        const auto full = CGImageCodec::decode(row.bytes.data(), row.bytes.size());
        ASSERT_TRUE(full) << row.what;
        EXPECT_EQ(full->image->width(), row.fullWidth) << row.what;
        const auto grid = CGImageCodec::decode(row.bytes.data(), row.bytes.size(), 256);
        ASSERT_TRUE(grid) << row.what;
        EXPECT_EQ(grid->image->width(), row.gridWidth) << row.what;
        if (row.flatGrey) {
            EXPECT_TRUE(near(pixelAt(*grid->image, grid->image->width() / 2, grid->image->height() / 2),
                             {128, 128, 128, 255}, 2))
                << row.what;
        }
    }
}

// An end marker after part of a scan. Far too little data for the blocks is refused, as is a
// component no scan ever reached; a cut that still holds plausible data is kept as before (the
// decoder greys the rest), since no count of blocks tells it from a well-compressed picture.
TEST(JPEGScanData, AnEndMarkerBeforeTheScansAreDoneIsRefusedWhenTheDataCannotFillThem) {
    const Bytes flatPicture = flat(2001, 1499), detailed = noise(640, 480);
    Encoding perComponent, progressive;
    perComponent.scanPerComponent = true;
    progressive.progressive = true;
    const Bytes separate = flat(401, 301, perComponent), layered = flat(401, 301, progressive);
    const std::size_t flatStart = scans(flatPicture).at(0).data, detailedStart = scans(detailed).at(0).data;
    const struct {
        const char* what;
        Bytes bytes;
        bool opens;
    } rows[] = {
        {"flat, a tenth of its scan", endedAt(flatPicture, flatStart + (flatPicture.size() - flatStart) / 10), false},
        {"flat, no scan data at all", endedAt(flatPicture, flatStart), false},
        {"a scan per component, only the first", endedAt(separate, scans(separate).at(1).marker), false},
        {"detailed, half its scan", endedAt(detailed, detailedStart + (detailed.size() - detailedStart) / 2), true},
        {"progressive, only its first scan (every DC term)", endedAt(layered, scans(layered).at(1).marker), true},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(CGImageFormats::jpegDataCanFill(row.bytes.data(), row.bytes.size()), row.opens) << row.what;
        EXPECT_EQ(CGImageCodec::decode(row.bytes.data(), row.bytes.size()).has_value(), row.opens) << row.what;
    }
}
