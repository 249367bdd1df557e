// Times opening the change-background editor on a 2048 x 1278 photo of a person, as the
// landing screen does it: the screen from its storyboard, the picture handed in (person
// mask, cut-out, second pass), the view loaded and laid out with its first background.
// Prints the median of a few runs, the share of each part, and the ratio to a memcpy of
// the photo's bytes measured in the same run. It reads the build's bundle, where the build
// puts the catalogue's background archives, and runs in a private home.

#include "bench/BenchSupport.h"
#include "Platform/Cloud/CloudServices.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Reachability/Reachability.h"
#include "Platform/UIKit/UIStoryboard.h"
#include "Src/BackgroundErase/BackgroundEraseModel.h"
#include "Src/BackgroundErase/ChangeBackground/BackgroundEditingViewController.h"
#include "Src/Services/DataManager.h"
#include "Src/Services/MetaDataModel.h"
#include "tests/Inference/InferenceTestSupport.h"
#include "tests/Support/RunLoopPump.h"
#include "tests/Support/SamplePhotos.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRuns = 5;

using BenchSupport::median;
using BenchSupport::millisecondsOf;

// The background archives the catalogue lists that are not on disk: the screen downloads them
// as it opens, and timing it while one is missing would time a failed download.
std::vector<std::string> missingBackgroundArchives() {
    std::optional<DataManager::Models> list;
    auto& catalogue = DataManager::shared();
    catalogue.setDataUpdateCallBack([&list](DataManager::Models models) { list = std::move(models); },
                                    DataType::RemoveBackground);
    catalogue.fetchRemoteData(DataType::RemoveBackground);
    pumpRunLoopUntil([&list] { return list.has_value(); });
    catalogue.setDataUpdateCallBack(nullptr, DataType::RemoveBackground);
    std::vector<std::string> missing;
    std::size_t listed = 0;
    for (const auto& item : list.value_or(DataManager::Models{})) {
        if (!item->serverURL || !item->serverURL->isFileURL()) continue;
        ++listed;
        if (!std::filesystem::is_regular_file(item->serverURL->path())) missing.push_back(item->serverURL->path());
    }
    if (listed == 0) missing.push_back("every one: the catalogue lists no background archive");
    return missing;
}

// A private home for the run, so that every run downloads the same backgrounds and the user's
// own are untouched; removed at the end.
struct PrivateHome {
    std::string path = (std::filesystem::temp_directory_path() / "brellum-changebackground-XXXXXX").string();
    PrivateHome() {
        if (!mkdtemp(path.data())) path.clear();
    }
    ~PrivateHome() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
};

}  // namespace

int main() {
    const PrivateHome home;
    if (home.path.empty()) return 1;
    setenv("BRELLUM_HOME", home.path.c_str(), 1);
    setenv("BRELLUM_RESOURCES", BRELLUM_BUNDLE_DIR, 0);
    RunLoop::main().useManualClock(true);
    Reachability::forceConnection(Reachability::Connection::wifi);
    CloudServices::configure(
        *CloudOptions::fromDictionary({{CloudOptions::databaseURLKey, "Catalogue/catalogue.json"}}));
    if (const auto missing = missingBackgroundArchives(); !missing.empty()) {
        for (const auto& archive : missing) std::fprintf(stderr, "missing background archive: %s\n", archive.c_str());
        std::fprintf(stderr, "the build makes them into its bundle (target BrellumBundle); nothing was timed\n");
        return 1;
    }
    const UIImageRef photo = pictureFromRGBA(personPhotoRGBA(2048, 1278));
    const std::size_t bytes = std::size_t(2048) * 1278 * 4;
    std::vector<unsigned char> from(bytes, 7), to(bytes);

    // On its own, before any screen opens: a screen's own check runs beside the main thread and
    // would share the detector with it.
    std::vector<double> face;
    for (int run = 0; run <= kRuns; ++run) {
        const double faceMs = millisecondsOf([&] { BackgroundEraseModel::cropFace(photo); });
        if (run > 0) face.push_back(faceMs);  // the first loads the models
    }
    std::vector<double> open, mask, copy, input, load;
    for (int run = 0; run <= kRuns; ++run) {
        std::shared_ptr<BackgroundEditingViewController> screen;
        double inputMs = 0, loadMs = 0;
        const double openMs = millisecondsOf([&] {
            screen =
                UIStoryboard::make("Background")
                    ->instantiateViewController<BackgroundEditingViewController>("BackgroundEditingViewController");
            inputMs = millisecondsOf([&] { screen->setInputImage(photo, nullptr); });
            loadMs = millisecondsOf([&] { screen->loadViewIfNeeded(); });
            screen->viewDidLayoutSubviews();
        });
        const double maskMs =
            millisecondsOf([&] { BackgroundEraseModel::generateMask(photo, [](const UIImageRef&) {}); });
        const double copyMs = millisecondsOf([&] { std::memcpy(to.data(), from.data(), bytes); });
        if (!screen->currentMaskImage) {
            std::fprintf(stderr, "no cut-out came out\n");
            return 1;
        }
        RunLoop::main().runUntilIdle();
        if (run == 0) continue;  // warm-up: shaders, fonts and the catalogue load once
        open.push_back(openMs);
        input.push_back(inputMs);
        load.push_back(loadMs);
        mask.push_back(maskMs);
        copy.push_back(copyMs);
    }
    const double openMs = median(open), maskMs = median(mask), copyMs = median(copy);
    std::printf("open the editor on a 2048 x 1278 photo   %8.1f ms (goal <= 1000 ms)\n", openMs);
    std::printf("  of which the person mask               %8.1f ms\n", maskMs);
    std::printf("  the picture handed in (mask, cut-out)  %8.1f ms\n", median(input));
    std::printf("  the view loaded                        %8.1f ms\n", median(load));
    std::printf("face check (runs beside the main thread) %8.1f ms (goal <= 100 ms)\n", median(face));
    std::printf("memcpy of the photo's bytes              %8.3f ms   ratio %.0f, face check / memcpy %.0f\n", copyMs,
                openMs / copyMs, median(face) / copyMs);
    Reachability::forceConnection(std::nullopt);
    return 0;
}
