// The image picker is shown as a sheet below the top of the window: scrolled to its end, the
// grid's last row must still show whole inside the window. The library's last photo is a
// solid green among grey ones, so the window's pixels tell whether it is all there.
// Skipped without Xvfb.

#include "Platform/CoreGraphics/CGImageCodec.h"
#include "Platform/Foundation/Data.h"
#include "Platform/UIKit/UIImagePickerController.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UIWindow.h"
#include "Src/Landing/ActiveVC.h"
#include "tests/EndToEnd/WindowSession.h"

#include <cstdlib>

namespace windowtest {
namespace {

namespace fs = std::filesystem;

// Ten rows of three: far more than the sheet holds.
constexpr int kPhotos = 30;
constexpr long kGreen = 0x28c828;

std::vector<std::uint8_t> solidPhoto(long rgb) {
    constexpr int side = 240;
    std::vector<std::uint8_t> pixels(std::size_t(side) * side * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = std::uint8_t(rgb >> 16), pixels[i + 1] = std::uint8_t(rgb >> 8);
        pixels[i + 2] = std::uint8_t(rgb), pixels[i + 3] = 255;
    }
    return *CGImageCodec::encodeJPEG(*CGImage::create(side, side, std::move(pixels)), 0.95);
}

bool near(long shown, long expected) {
    if (shown < 0) return false;
    for (int shift : {16, 8, 0})
        if (std::abs(((shown >> shift) & 0xff) - ((expected >> shift) & 0xff)) > 24) return false;
    return true;
}

std::shared_ptr<UIScrollView> pickerGrid() {
    return findView<UIScrollView>(viewOf(visible<UIImagePickerController>()));
}

// The cell of the library's last photo: the lowest, then rightmost, of the grid.
std::shared_ptr<UIButton> lastCell() {
    auto grid = pickerGrid();
    std::shared_ptr<UIButton> last;
    if (!grid) return last;
    for (const auto& child : grid->subviews()) {
        auto cell = std::dynamic_pointer_cast<UIButton>(child);
        if (!cell) continue;
        const CGRect f = cell->frame();
        if (!last || f.minY() > last->frame().minY() || (f.minY() == last->frame().minY() && f.minX() > last->frame().minX()))
            last = cell;
    }
    return last;
}

class PickerSheetWindowTest : public WindowSession {
protected:
    void prepareLibrary(const fs::path& library) override {
        const Data grey(solidPhoto(0x808080));
        for (int i = 1; i < kPhotos; ++i)
            ASSERT_TRUE(grey.writeToFile((library / ("IMG_" + std::to_string(1000 + i) + ".jpg")).string()));
        ASSERT_TRUE(Data(solidPhoto(kGreen)).writeToFile((library / ("IMG_" + std::to_string(1000 + kPhotos) + ".jpg")).string()));
    }
    std::string photoAccess() const override { return "authorized"; }
};

TEST_F(PickerSheetWindowTest, ScrolledToTheEndTheLastPhotoShowsWhole) {
    std::vector<Step> steps;
    openFromLanding(steps, static_cast<int>(ActiveVC::backgroundBlur), "01");
    steps.pop_back();  // nothing is picked here
    steps.push_back({"02-picker", [] {
                         auto picker = visible<UIImagePickerController>();
                         return picker && !picker->isBeingPresented() && pickerGrid() != nullptr;
                     },
                     nullptr, 5});
    // Two long upward drags from the middle of the grid (a point of the sheet, which stays put
    // while the content moves): the grid stops at its end.
    const auto middle = [this] {
        auto grid = pickerGrid();
        return onScreen(grid->superview(), CGPoint{grid->frame().midX(), grid->frame().midY()});
    };
    drag(steps, middle, {0, -400});
    drag(steps, middle, {0, -400});
    steps.push_back({"03-picker-end",
                     [this] {
                         auto grid = pickerGrid();
                         auto cell = lastCell();
                         if (!grid || !cell) return false;
                         note_ = "offset " + std::to_string(grid->contentOffset().y) + " of " +
                                 std::to_string(grid->maximumContentOffset().y);
                         return !grid->isDragging() && !grid->isDecelerating() &&
                                grid->contentOffset().y >= grid->maximumContentOffset().y - 1 &&
                                cell->currentImage() != nullptr;
                     },
                     [this] {
                         auto cell = lastCell();
                         const CGSize size = cell->bounds().size;
                         const CGRect window = UIWindow::keyWindow()->bounds();
                         const CGRect seen = cell->convertTo(cell->bounds(), UIWindow::keyWindow().get());
                         EXPECT_LE(seen.maxY(), window.maxY()) << "the last row ends below the window";
                         // Its top, middle and its bottom edge from side to side are on the screen, in green.
                         for (const CGPoint at : {CGPoint{size.width / 2, 3}, CGPoint{size.width / 2, size.height / 2},
                                                  CGPoint{3, size.height - 3}, CGPoint{size.width / 2, size.height - 3},
                                                  CGPoint{size.width - 3, size.height - 3}}) {
                             const long shown = server_->pixelAt(onScreen(cell, at));
                             EXPECT_TRUE(near(shown, kGreen)) << "at (" << at.x << ", " << at.y << ") of the last photo "
                                                              << std::hex << "the window shows 0x" << shown;
                         }
                     }});
    play(std::move(steps));
}

}  // namespace
}  // namespace windowtest
