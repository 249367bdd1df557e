/*
 * Finds the .tflite files, checks them against their recorded digests and keeps one runner per
 * model for the life of the process. A model goes from enum value to file name, then to path and
 * digest, then through load into a table guarded by a mutex. The installation check takes the same
 * route, so the runners it loads stay ready for later callers.
 */
#include "Platform/Vision/VisionModels.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/SHA256.h"
#include "Platform/Vision/ModelDigests.h"

#include <array>
#include <cstdlib>

namespace {

// The length of this list sizes the runner table, which is indexed by enum value, so a model added
// to the enum must be added here too.
constexpr std::array<VisionModel, 4> kAll = {VisionModel::selfieSegmentation, VisionModel::selfieSegmentationLandscape,
                                             VisionModel::faceShortRange, VisionModel::faceFullRange};

std::string recordedDigest(const std::string& file) {
    for (const ModelDigest& entry : kModelDigests)
        if (file == entry.file) return entry.sha256;
    // A file with no recorded digest gives an empty string, which no computed digest matches, so
    // load refuses it.
    return {};
}

std::string pathOf(VisionModel model) { return VisionModels::folder() + "/" + VisionModels::fileName(model); }

}  // namespace

namespace VisionModels {

std::string fileName(VisionModel model) {
    switch (model) {
        case VisionModel::selfieSegmentation: return "selfie_segmentation.tflite";
        case VisionModel::selfieSegmentationLandscape: return "selfie_segmentation_landscape.tflite";
        case VisionModel::faceShortRange: return "face_detection_short_range.tflite";
        case VisionModel::faceFullRange: return "face_detection_full_range.tflite";
    }
    return {};
}

std::string folder() {
    if (const char* configured = std::getenv("BRELLUM_MODELS"); configured && *configured) return configured;
    return Bundle::main().resourcePath() + "/Models";
}

std::shared_ptr<const TFLiteModel> load(const std::string& path, const std::string& expectedDigest) {
    const std::vector<std::uint8_t> bytes = contentsOfModelFile(path);
    // The digest is taken over the same bytes that are parsed below, so a file changed on disk in
    // between makes no difference.
    if (sha256Hex(bytes) != expectedDigest)
        throw MLModelError("Model file altered: " + path + " does not have the recorded SHA-256 digest");
    try {
        return TFLiteModel::fromBytes(bytes);
    } catch (const MLModelError& refused) {
        throw MLModelError(path + ": " + refused.what());
    }
}

VisionModelRunner& runner(VisionModel model) {
    static std::mutex loading;
    static std::array<std::unique_ptr<VisionModelRunner>, kAll.size()> runners;
    std::lock_guard<std::mutex> lock(loading);
    auto& slot = runners[static_cast<size_t>(model)];
    // The slot is filled only after loading has succeeded, so a throw leaves it empty for the next
    // try. It is never reset, which keeps returned references valid.
    if (!slot) slot = std::make_unique<VisionModelRunner>(load(pathOf(model), recordedDigest(fileName(model))));
    return *slot;
}

std::optional<std::string> installationProblem() {
    constexpr const char* kRemedy = " (run scripts/setup and build again)";
    for (VisionModel model : kAll) {
        try {
            runner(model);
        } catch (const MLModelError& failure) {
            return failure.what() + std::string(kRemedy);
        } catch (const std::exception& failure) {
            // Whatever else reading it threw, the message names the file it was about.
            return "Model file unreadable: " + pathOf(model) + ": " + failure.what() + kRemedy;
        }
    }
    return std::nullopt;
}

}  // namespace VisionModels
