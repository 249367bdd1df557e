// How soon the image picker shows on a library of 24 MP photos: the time to its grid (the view
// loaded) and to its first screen of pictures (every cell in view has its picture), on 24 and
// 200 copies of one 6000 × 4000 JPEG, each open on fresh copies so no picture is cached; then
// the same library opened again. One full-size decode of the photo, in the same run, is the
// reference every figure is printed against.
//
//   PickerBench [RUNS] [LARGEST]
// RUNS (default 3) opens per library; LARGEST (default 200) the largest library, for a slow build.

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/Data.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIImagePickerController.h"
#include "Platform/UIKit/UIScrollView.h"
#include "bench/BenchSupport.h"
#include "tests/Support/PhonePhoto.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using BenchSupport::Clock;

constexpr int kWidth = 6000, kHeight = 4000;

std::vector<UIImagePickerLibraryItem> libraryOf(const fs::path& folder, const fs::path& photo, int count) {
    fs::create_directories(folder);
    std::vector<UIImagePickerLibraryItem> items;
    for (int i = 0; i < count; ++i) {
        const fs::path copy = folder / ("IMG_" + std::to_string(1000 + i) + ".jpg");
        fs::copy_file(photo, copy, fs::copy_options::overwrite_existing);
        items.push_back({copy.string(), nullptr, false});
    }
    return items;
}

std::vector<std::shared_ptr<UIButton>> cellsInView(UIImagePickerController& picker) {
    std::vector<std::shared_ptr<UIButton>> cells;
    for (const auto& view : picker.view()->subviews()) {
        auto grid = std::dynamic_pointer_cast<UIScrollView>(view);
        if (!grid) continue;
        for (const auto& child : grid->subviews())
            if (auto cell = std::dynamic_pointer_cast<UIButton>(child); cell && cell->frame().intersects(grid->bounds()))
                cells.push_back(cell);
    }
    return cells;
}

// Runs the main loop until every cell in view has its picture.
void runUntilScreenFilled(UIImagePickerController& picker) {
    const auto cells = cellsInView(picker);
    std::function<void()> poll = [&] {
        for (const auto& cell : cells)
            if (!cell->currentImage()) return void(RunLoop::main().schedule(0.001, poll));
        RunLoop::main().stop();
    };
    RunLoop::main().perform(poll);
    RunLoop::main().run();
}

// Lets what the last picker still had in flight come back (and be dropped) before the next open.
void settle() {
    RunLoop::main().schedule(0.5, [] { RunLoop::main().stop(); });
    RunLoop::main().run();
}

struct Open {
    double gridMs = 0;
    double screenMs = 0;
};

Open openPicker(const std::vector<UIImagePickerLibraryItem>& items) {
    UIImagePickerController::setLibrarySource([items] { return items; });
    auto picker = std::make_shared<UIImagePickerController>();
    const auto start = Clock::now();
    picker->view();
    Open open;
    open.gridMs = BenchSupport::millisecondsSince(start);
    runUntilScreenFilled(*picker);
    open.screenMs = BenchSupport::millisecondsSince(start);
    picker.reset();
    settle();
    return open;
}

void report(const char* what, int count, const std::vector<Open>& opens, double decodeMs) {
    std::vector<double> grid, screen;
    for (const auto& open : opens) grid.push_back(open.gridMs), screen.push_back(open.screenMs);
    const double gridMs = BenchSupport::median(grid), screenMs = BenchSupport::median(screen);
    std::printf("%-7s %3d photos  grid %9.1f ms (%6.3f x decode)  first screen %9.1f ms (%6.3f x decode)\n", what,
                count, gridMs, gridMs / decodeMs, screenMs, screenMs / decodeMs);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int largest = argc > 2 ? std::max(24, std::atoi(argv[2])) : 200;
    const fs::path root = fs::temp_directory_path() / ("PickerBench-" + std::to_string(getpid()));
    fs::create_directories(root);
    const fs::path photo = root / "photo.jpg";
    Data(phonePhotoJPEG(kWidth, kHeight)).writeToFile(photo.string());

    const auto bytes = *Data::contentsOfFile(photo.string());
    const double decodeMs = BenchSupport::medianOf(5, [&] { UIImage::fromData(bytes); }).ms;
    std::printf("reference: one full-size decode of the %d x %d photo (%zu KB): %.1f ms\n", kWidth, kHeight,
                bytes.size() / 1024, decodeMs);

    int library = 0;
    for (int count : {24, largest}) {
        std::vector<Open> opens;
        std::vector<UIImagePickerLibraryItem> items;
        for (int run = 0; run < runs; ++run) {
            // Fresh copies each time: nothing of an earlier open is cached.
            items = libraryOf(root / ("library-" + std::to_string(library++)), photo, count);
            opens.push_back(openPicker(items));
        }
        report("first", count, opens, decodeMs);
        std::vector<Open> again;
        for (int run = 0; run < runs; ++run) again.push_back(openPicker(items));
        report("again", count, again, decodeMs);
    }
    fs::remove_all(root);
    return 0;
}
