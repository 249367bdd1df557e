#pragma once
// The trained models behind Vision's person segmentation and faces: .tflite files in the
// bundle's Models folder, each checked against the digest recorded in the tree before it is
// read. Internal to the Vision stand-in.

#include "Platform/CoreML/TFLiteInterpreter.h"

#include <mutex>
#include <optional>
#include <string>

enum class VisionModel { selfieSegmentation, selfieSegmentationLandscape, faceShortRange, faceFullRange };

// One interpreter per model, shared; hold the lock while filling the input, running and
// reading the outputs.
struct VisionModelRunner {
    explicit VisionModelRunner(std::shared_ptr<const TFLiteModel> model) : interpreter(std::move(model)) {}
    std::mutex lock;
    TFLiteInterpreter interpreter;
};

namespace VisionModels {

std::string fileName(VisionModel model);
// The folder the models are read from: $BRELLUM_MODELS when set, else the bundle's Models.
std::string folder();
// Reads and checks a model file; throws MLModelError naming the file when it is missing, its
// digest differs from the recorded one, or the interpreter refuses it.
std::shared_ptr<const TFLiteModel> load(const std::string& path, const std::string& expectedDigest);
// The shared runner, loaded on first use; throws as load does (and tries again next time).
VisionModelRunner& runner(VisionModel model);
// Why the installed models cannot be used, or nothing when all of them load.
std::optional<std::string> installationProblem();

}  // namespace VisionModels
