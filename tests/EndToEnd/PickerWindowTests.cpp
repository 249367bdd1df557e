// The image picker on a library of large phone photos, in a window: the grid is on screen within
// moments of the tap on a landing tile, then the pictures fill in. Skipped without Xvfb.

#include "Platform/Foundation/Data.h"
#include "Platform/UIKit/UIImagePickerController.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Src/Landing/ActiveVC.h"
#include "tests/EndToEnd/WindowSession.h"
#include "tests/Support/PhonePhoto.h"

#include <chrono>

namespace windowtest {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Twelve 24 MP photos (6000 × 4000): decoding them all at full size takes seconds.
constexpr int kPhotos = 12;

class PickerWindowTest : public WindowSession {
protected:
    void prepareLibrary(const fs::path& library) override {
        const Data photo(phonePhotoJPEG(6000, 4000));
        for (int i = 0; i < kPhotos; ++i)
            ASSERT_TRUE(photo.writeToFile((library / ("IMG_" + std::to_string(1001 + i) + ".jpg")).string()));
    }
    std::string photoAccess() const override { return "authorized"; }
};

std::vector<std::shared_ptr<UIButton>> cellsInView() {
    std::vector<std::shared_ptr<UIButton>> cells;
    auto grid = findView<UIScrollView>(viewOf(visible<UIImagePickerController>()));
    if (!grid) return cells;
    for (const auto& child : grid->subviews())
        if (auto cell = std::dynamic_pointer_cast<UIButton>(child); cell && cell->frame().intersects(grid->bounds()))
            cells.push_back(cell);
    return cells;
}

TEST_F(PickerWindowTest, GridShowsAtOnceOnLargePhotosThenThePicturesFillIn) {
    std::vector<Step> steps;
    openFromLanding(steps, static_cast<int>(ActiveVC::backgroundBlur), "01");
    steps.pop_back();  // the picture is not picked here
    auto tapped = std::make_shared<Clock::time_point>();
    auto seen = std::make_shared<double>(-1);
    auto tap = steps.back().act;
    steps.back().act = [tap, tapped] {
        tap();
        *tapped = Clock::now();
    };
    steps.push_back({"02-picker-grid",
                     [tapped, seen] {
                         auto picker = visible<UIImagePickerController>();
                         const bool shown = picker && !picker->isBeingPresented() && cellsInView().size() >= 9;
                         if (shown && *seen < 0) *seen = std::chrono::duration<double>(Clock::now() - *tapped).count();
                         return shown;
                     },
                     [seen] {
                         // Up as soon as it has slid in; reading every photo first took many seconds.
                         EXPECT_LT(*seen, 2.0) << "the grid took " << *seen << " s to show after the tap";
                     }, 2});
    steps.push_back({"03-picker-pictures",
                     [this] {
                         const auto cells = cellsInView();
                         std::size_t filled = 0;
                         for (const auto& cell : cells) filled += cell->currentImage() != nullptr;
                         note_ = std::to_string(filled) + " of " + std::to_string(cells.size()) + " pictures in view";
                         return !cells.empty() && filled == cells.size();
                     },
                     nullptr});
    play(std::move(steps));
}

}  // namespace
}  // namespace windowtest
