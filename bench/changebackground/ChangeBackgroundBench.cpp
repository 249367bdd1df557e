// Times opening the change-background editor on a 2048 x 1278 photo of a person, as the
// landing screen does it: the screen from its storyboard, the picture handed in (person
// mask, cut-out, second pass), the view loaded and laid out with its first background.
// Prints the median of a few runs, the share of each part, and the ratio to a memcpy of
// the photo's bytes measured in the same run.

#include "bench/BenchSupport.h"
#include "Platform/Cloud/CloudServices.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Reachability/Reachability.h"
#include "Platform/UIKit/UIStoryboard.h"
#include "Src/BackgroundErase/BackgroundEraseModel.h"
#include "Src/BackgroundErase/ChangeBackground/BackgroundEditingViewController.h"
#include "tests/Inference/InferenceTestSupport.h"
#include "tests/Support/SamplePhotos.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr int kRuns = 5;

using BenchSupport::median;
using BenchSupport::millisecondsOf;

}  // namespace

int main() {
    setenv("BRELLUM_RESOURCES", BRELLUM_RESOURCES_DIR, 0);
    RunLoop::main().useManualClock(true);
    Reachability::forceConnection(Reachability::Connection::wifi);
    CloudServices::configure(
        *CloudOptions::fromDictionary({{CloudOptions::databaseURLKey, "Catalogue/catalogue.json"}}));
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
