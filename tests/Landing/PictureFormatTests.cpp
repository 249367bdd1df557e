// Every kind of picture a photo library may hold goes through the picker into an editor,
// upright per its orientation, or ends with the unreadable-picture alert: never a HUD left up.
#include "LandingTestSupport.h"

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/ProgressHUD/ProgressHUD.h"
#include "Platform/UIKit/UIAlertController.h"
#include "Platform/UIKit/UIImagePickerController.h"
#include "Platform/UIKit/UINavigationController.h"
#include "tests/Support/PictureFiles.h"

#include <filesystem>
#include <fstream>

namespace {

using PictureFiles::Bytes;
using PictureFiles::PNGKind;

// Unequal sides let the aspect ratio give away a wrong quarter turn: 120/80 is 1.5 upright and
// about 0.67 turned.
constexpr int kWidth = 120, kHeight = 80;

// One file to place in the library and the outcome it must have. The orientation does two jobs: a
// positive value is the EXIF orientation to undo, and 0 marks a file that must be refused.
struct PictureCase {
    std::string name;  // file name in the library, with its extension
    Bytes bytes;
    int orientation = 1;  // 0: the unreadable-picture alert is expected
    // Skips the colour samples, as grey pixels have no red, green or blue to tell apart. The
    // aspect ratio is still checked.
    bool grey = false;
};

// Where a point of the upright picture was stored, for the EXIF orientations used here.
std::pair<double, double> storedPoint(double x, double y, int orientation) {
    // Coordinates are fractions of the width and height, so no sizes are needed. For orientation 6
    // the upright point (0.95, 0.6) was stored at (0.6, 0.05), inside the green band: the stored
    // top becomes the upright right side.
    switch (orientation) {
        case 3: return {1 - x, 1 - y};
        case 6: return {y, 1 - x};
        case 8: return {1 - y, x};
        default: return {x, y};
    }
}

// The test picture's colour at a stored point: a green band on top, then red left and blue right.
char storedColour(double x, double y) {
    // The band is tested first because it spans the full width, so x matters only from y = 0.25
    // down.
    if (y < 0.25) return 'g';
    return x < 0.5 ? 'r' : 'b';
}

// Channels are compared with each other, not with exact values, so the shifts of lossy compression
// or colour conversion do not fail the test. A tie between red and blue counts as blue.
char colourOf(const std::uint8_t* pixel) {
    if (pixel[1] > pixel[0] && pixel[1] > pixel[2]) return 'g';
    return pixel[0] > pixel[2] ? 'r' : 'b';
}

// Takes its own copy and keeps the first half, so the file still begins like a real picture but
// its data runs out.
Bytes truncated(Bytes bytes) {
    bytes.resize(bytes.size() / 2);
    return bytes;
}

Bytes text(const std::string& words) { return Bytes(words.begin(), words.end()); }

std::vector<PictureCase> pictureCases() {
    std::vector<PictureCase> cases = {
        {"baseline.jpg", PictureFiles::jpeg(kWidth, kHeight), 1},
        {"progressive.jpg", PictureFiles::jpeg(kWidth, kHeight, 1, true), 1},
        {"cmyk.jpg", PictureFiles::jpeg(kWidth, kHeight, 1, false, true), 1},
        {"turned-right.jpg", PictureFiles::jpeg(kWidth, kHeight, 6), 6},
        {"upside-down.jpg", PictureFiles::jpeg(kWidth, kHeight, 3), 3},
        {"turned-left.jpg", PictureFiles::jpeg(kWidth, kHeight, 8), 8},
        {"colour.png", PictureFiles::png(kWidth, kHeight, PNGKind::rgb8), 1},
        {"alpha.png", PictureFiles::png(kWidth, kHeight, PNGKind::rgba8), 1},
        {"deep.png", PictureFiles::png(kWidth, kHeight, PNGKind::rgb16), 1},
        {"grey.png", PictureFiles::png(kWidth, kHeight, PNGKind::grey8), 1, true},
        {"palette.png", PictureFiles::png(kWidth, kHeight, PNGKind::palette), 1},
        {"picture.tiff", PictureFiles::tiff(kWidth, kHeight), 1},
        {"turned-right.tiff", PictureFiles::tiff(kWidth, kHeight, 6), 6},
        {"picture.webp", PictureFiles::webp(kWidth, kHeight), 1},
        {"frames.gif", PictureFiles::gif(kWidth, kHeight), 1},
        {"empty.jpg", {}, 0},
        {"words.jpg", text("not a picture at all, only words"), 0},
        {"cut-off.jpg", truncated(PictureFiles::jpeg(kWidth, kHeight)), 0},
        {"cut-off.png", truncated(PictureFiles::png(kWidth, kHeight, PNGKind::rgb8)), 0},
        {"cut-off.heic", Bytes{0, 0, 0, 0x18, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c'}, 0},
        // 389 KB of header promising 20000 x 20000: refused before anything is decoded.
        {"huge.png", PictureFiles::pngPromising(20000, 20000), 0},
    };
    // The HEIC row is added only when the helper returns a picture. Its size differs from the
    // other rows, which is why the test looks it up by name below.
    if (auto heic = PictureFiles::heic(128, 96)) cases.push_back({"picture.heic", *heic, 1});
    return cases;
}

using PictureFormatTest = LandingTest;

TEST_F(PictureFormatTest, EveryLibraryFormatOpensUprightOrEndsWithTheUnreadableAlert) {
    for (const PictureCase& c : pictureCases()) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        // The folder is emptied first so that item 0 of the picker is this case's file and not one
        // left by the case before. The error code keeps a missing folder from throwing.
        for (const auto& entry : std::filesystem::directory_iterator(libraryFolder, ignored))
            std::filesystem::remove(entry.path(), ignored);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the picker reads the folder.
        std::ofstream(libraryFolder + "/" + c.name, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));

        landing->didSelectFeature(ActiveVC::ChangeBackground);
        settle();
        auto picker = presentedPicker();
        ASSERT_NE(picker, nullptr);
        ASSERT_TRUE(picker->pickItem(0));
        settle();

        if (c.orientation == 0) {
            auto alert = presentedAlert();
            ASSERT_NE(alert, nullptr) << "the unreadable-picture alert";
            EXPECT_EQ(alert->alertTitle(), "The selected image could not be opened.");
            EXPECT_EQ(pushedStandIn(), nullptr);
            EXPECT_FALSE(ProgressHUD::isVisible());
            // The same controller serves the next case, which must start with nothing presented.
            landing->dismiss(false);
            settle();
            continue;
        }
        auto editor = pushedStandIn();
        ASSERT_NE(editor, nullptr);
        ASSERT_NE(editor->input, nullptr);
        EXPECT_EQ(presentedAlert(), nullptr);
        const auto picture = editor->input;
        const CGSize size = picture->size();
        // EXIF orientations 5 to 8 swap width and height; of these the table uses 6 and 8.
        const bool turned = c.orientation >= 5;
        const double storedWidth = c.name == "picture.heic" ? 128 : kWidth;
        const double storedHeight = c.name == "picture.heic" ? 96 : kHeight;
        // The ratio is compared, not the size, so a picture that was scaled down would pass as
        // well.
        EXPECT_NEAR(size.width / size.height, turned ? storedHeight / storedWidth : storedWidth / storedHeight, 0.02);
        if (!c.grey) {
            const auto image = picture->cgImage();
            // Away from the colour borders, which turn with the picture.
            for (auto [x, y] : {std::pair{0.3, 0.05}, {0.2, 0.9}, {0.8, 0.9}, {0.05, 0.6}, {0.95, 0.6}}) {
                const auto stored = storedPoint(x, y, c.orientation);
                // Turns the fraction into a column, 0.95 of 120 being 114; the minimum keeps a
                // fraction of 1 inside the row.
                const int px = std::min(image->width() - 1, static_cast<int>(x * image->width()));
                const int py = std::min(image->height() - 1, static_cast<int>(y * image->height()));
                EXPECT_EQ(colourOf(image->row(py) + px * 4), storedColour(stored.first, stored.second))
                    << "at " << x << ", " << y;
            }
        }
        // Puts back by hand what a successful pick leaves behind, so that the next case can open
        // the picker again.
        navigation->popViewController(false);
        landing->isAnyVCPresented = false;
        ProgressHUD::dismiss();
        settle();
    }
}

TEST_F(PictureFormatTest, ATapWhileThePickerIsStillComingUpIsIgnoredSoTheOpeningCannotStall) {
    addLibraryPicture(64, 48, "small");
    landing->didSelectFeature(ActiveVC::ChangeBackground);
    // Runs the queued work without settling, which leaves the picker in the middle of its
    // presentation, as asserted below.
    RunLoop::main().runUntilIdle();
    auto picker = presentedPicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(picker->isBeingPresented());
    // A slow library held the main thread: the tap arrives before the picker is up.
    EXPECT_FALSE(picker->pickItem(0));
    EXPECT_FALSE(ProgressHUD::isVisible());
    settle();
    ASSERT_TRUE(picker->pickItem(0));
    settle();
    EXPECT_NE(pushedStandIn(), nullptr);
    EXPECT_EQ(landing->presentedViewController(), nullptr);
}

}  // namespace
