// The peak memory of the image picker's grid while it fills on large photos that decode at full
// size: PNG, and HEIC without a stored thumbnail. Each library is filled twice on fresh names (so
// nothing comes from the cache): with the decodes in flight bounded by their count alone, as they
// were, and by the memory their headers promise too. Before them, one decode of each photo alone
// tells what a decode holds a pixel, the figure the promise is built on.
//
// The figure is the process's peak resident size above where it stood before the fill (the
// peak is reset through /proc/self/clear_refs).
//
//   PickerMemoryBench [PNG_COUNT] [HEIC_COUNT]
// PNG_COUNT (default 24) photos of 6000 x 4000, HEIC_COUNT (default 60) of 4000 x 3000.

#include "Platform/CoreGraphics/CGImageCodec.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/Data.h"
#include "Platform/UIKit/UIImagePickerThumbnailLoader.h"
#include "bench/BenchSupport.h"
#include "tests/Support/PhonePhoto.h"
#include "tests/Support/PictureFiles.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The grid's cell on a phone screen, in pixels.
constexpr int kSide = 124;

std::size_t statusField(const char* name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(name, 0) == 0) return std::size_t(std::atoll(line.c_str() + std::string(name).size())) << 10;
    return 0;
}

// Resets the peak to the present size and returns that size.
std::size_t resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
    return statusField("VmRSS:");
}

double megabytes(std::size_t bytes) { return double(bytes) / (1 << 20); }

// Hard links under fresh names: new cache entries without the disk space of copies.
std::vector<std::string> libraryOf(const fs::path& folder, const fs::path& photo, int count) {
    fs::create_directories(folder);
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        const fs::path link = folder / ("IMG_" + std::to_string(1000 + i) + photo.extension().string());
        fs::create_hard_link(photo, link);
        paths.push_back(link.string());
    }
    return paths;
}

// Fills a grid of the library and returns the peak above the start.
std::size_t peakWhileFilling(const std::vector<std::string>& paths, std::size_t budget, double* ms) {
    const std::size_t start = resetPeak();
    std::size_t delivered = 0;
    const auto began = BenchSupport::Clock::now();
    auto loader = std::make_shared<UIImagePickerThumbnailLoader>(
        paths, kSide, [&](std::size_t, const UIImageRef&) { ++delivered; }, UIImagePickerThumbnailLoader::makeThumbnail,
        UIImagePickerThumbnailLoader::defaultInFlight(), UIImagePickerThumbnailLoader::promiseOf, budget);
    loader->start();
    std::function<void()> poll = [&] {
        if (delivered < paths.size()) return void(RunLoop::main().schedule(0.005, poll));
        RunLoop::main().stop();
    };
    RunLoop::main().perform(poll);
    RunLoop::main().run();
    *ms = BenchSupport::millisecondsSince(began);
    return statusField("VmHWM:") - start;
}

void measure(const char* what, const fs::path& root, const fs::path& photo, int width, int height, int count) {
    const std::size_t fileBytes = fs::file_size(photo);
    const std::size_t start = resetPeak();
    UIImagePickerThumbnailLoader::makeThumbnail(photo.string(), kSide);
    const std::size_t one = statusField("VmHWM:") - start;
    std::printf("%s %d x %d (%.1f MB file): one decode alone peaks at %.1f MB, %.2f bytes a pixel beside its file; "
                "promised %.1f MB\n",
                what, width, height, megabytes(fileBytes), megabytes(one),
                double(one - std::min(one, fileBytes)) / (double(width) * height),
                megabytes(UIImagePickerThumbnailLoader::promiseOf(photo.string(), kSide)));
    double countMs = 0, budgetMs = 0;
    const std::size_t byCount = peakWhileFilling(libraryOf(root / (std::string(what) + "-count"), photo, count),
                                                 std::numeric_limits<std::size_t>::max(), &countMs);
    const std::size_t byBudget = peakWhileFilling(libraryOf(root / (std::string(what) + "-budget"), photo, count),
                                                  UIImagePickerThumbnailLoader::kDefaultBudget, &budgetMs);
    std::printf("%s x %d: peak %.0f MB bounded by count (%.0f ms to fill), %.0f MB within a %.0f MB budget "
                "(%.0f ms to fill)\n",
                what, count, megabytes(byCount), countMs, megabytes(byBudget),
                megabytes(UIImagePickerThumbnailLoader::kDefaultBudget), budgetMs);
}

}  // namespace

int main(int argc, char** argv) {
    const int pngCount = argc > 1 ? std::max(1, std::atoi(argv[1])) : 24;
    const int heicCount = argc > 2 ? std::max(0, std::atoi(argv[2])) : 60;
    const fs::path root = fs::temp_directory_path() / ("PickerMemoryBench-" + std::to_string(getpid()));
    fs::create_directories(root);

    const fs::path png = root / "photo.png";
    {
        const auto jpeg = phonePhotoJPEG(6000, 4000);
        const auto decoded = CGImageCodec::decode(jpeg.data(), jpeg.size());
        Data(*CGImageCodec::encodePNG(*decoded->image)).writeToFile(png.string());
    }
    measure("PNG", root, png, 6000, 4000, pngCount);

    if (heicCount > 0) {
        const auto heic = PictureFiles::heic(4000, 3000);
        if (!heic) {
            std::printf("HEIC: no HEVC encoder here\n");
        } else {
            const fs::path path = root / "photo.heic";
            Data(*heic).writeToFile(path.string());
            measure("HEIC", root, path, 4000, 3000, heicCount);
        }
    }
    fs::remove_all(root);
    return 0;
}
