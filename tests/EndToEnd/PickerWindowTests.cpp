// The image picker on a library of large phone photos, in a window: the grid is on screen within
// moments of the tap on a landing tile, then the pictures fill in; a tap on a photo shows while the
// photo is still being read, and the editor follows. Skipped without Xvfb.

#include "Platform/Foundation/Data.h"
#include "Platform/ProgressHUD/ProgressHUD.h"
#include "Platform/UIKit/UIImagePickerController.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Src/BackgroundErase/ChangeBackground/BackgroundEditingViewController.h"
#include "Src/Landing/ActiveVC.h"
#include "tests/EndToEnd/WindowSession.h"
#include "tests/Support/PhonePhoto.h"

#include <atomic>
#include <chrono>
#include <thread>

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

// One 24 MP photo, and how long this machine takes to read it.
class PickerTapWindowTest : public WindowSession {
protected:
    void prepareLibrary(const fs::path& library) override {
        const std::string path = (library / "IMG_2001.jpg").string();
        ASSERT_TRUE(Data(phonePhotoJPEG(6000, 4000)).writeToFile(path));
        const auto start = Clock::now();
        ASSERT_NE(UIImage::contentsOfFile(path), nullptr);
        decodeSeconds_ = std::chrono::duration<double>(Clock::now() - start).count();
    }
    std::string photoAccess() const override { return "authorized"; }

    double decodeSeconds_ = 0;
};

bool samePixels(const std::string& onePath, const std::string& otherPath) {
    const auto one = UIImage::contentsOfFile(onePath), other = UIImage::contentsOfFile(otherPath);
    if (!one || !other) return false;
    const auto &a = *one->cgImage(), &b = *other->cgImage();
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (int y = 0; y < a.height(); ++y)
        if (!std::equal(a.row(y), a.row(y) + a.width() * 4, b.row(y))) return false;
    return true;
}

TEST_F(PickerTapWindowTest, ATapOnALargePhotoShowsAtOnceThenTheEditorOpens) {
    std::vector<Step> steps;
    openFromLanding(steps, static_cast<int>(ActiveVC::ChangeBackground), "01");
    steps.pop_back();  // the photo is tapped here
    const std::string before = (screens_ / "02-before-tap.png").string();
    const std::string after = (screens_ / "03-while-reading.png").string();
    // The window is looked at from another thread: a main thread busy reading the photo cannot
    // draw, and the display server then still shows the frame from before the tap. The main thread
    // leaves the display server's connection alone until the look is done.
    auto looked = std::make_shared<std::atomic<bool>>(false);
    auto looker = std::make_shared<std::thread>();
    steps.push_back({"",
                     [] {
                         auto picker = visible<UIImagePickerController>();
                         const auto cells = cellsInView();
                         return picker && !picker->isBeingPresented() && !cells.empty() && cells[0]->currentImage();
                     },
                     [this, before, after, looked, looker] {
                         const CGRect frame = server_->windowFrame("Brellum");
                         ASSERT_TRUE(server_->saveScreenshot(frame, before));
                         click(cellsInView()[0]);
                         // Well inside the time the photo takes to read, yet many frames after the tap.
                         const auto look = std::chrono::duration<double>(decodeSeconds_ / 2);
                         *looker = std::thread([this, frame, after, looked, look] {
                             std::this_thread::sleep_for(look);
                             server_->saveScreenshot(frame, after);
                             *looked = true;
                         });
                     }});
    steps.push_back({"", [looked] { return looked->load(); },
                     [this, before, after, looker] {
                         looker->join();
                         EXPECT_FALSE(samePixels(before, after))
                             << "the window stood still for " << decodeSeconds_ / 2 << " s after the tap";
                     }, 1});
    steps.push_back({"04-editor",
                     [] {
                         auto screen = visible<BackgroundEditingViewController>();
                         return screen && viewOf(screen) && !ProgressHUD::isVisible();
                     },
                     nullptr});
    play(std::move(steps));
    if (looker->joinable()) looker->join();
}

}  // namespace
}  // namespace windowtest
