#pragma once
// Person masks away from the main thread: white on the person (raw) or inverted, with an
// optional face check. Answers come on the main queue; a request in flight when the
// application resigns active is run again when it becomes active.

#include "Platform/UIKit/UIImage.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class DispatchQueue;

class MaskGenerator : public std::enable_shared_from_this<MaskGenerator> {
public:
    enum class MaskGeneratorError { unsupportedImage = 0, noFace = 1 };
    static std::string localizedDescription(MaskGeneratorError error);

    using Completion = std::function<void(UIImageRef)>;
    using InvertedCompletion = std::function<void(UIImageRef, std::optional<MaskGeneratorError>)>;

    // Registers for the application's resign, background and become-active notifications.
    static std::shared_ptr<MaskGenerator> make();
    ~MaskGenerator();

    // Serial queue shared by every generator: one segmentation at a time in the process.
    static const std::shared_ptr<DispatchQueue>& maskGenerationQueue();
    // Segmentation engine choice by operating-system version: Vision from 15.0 on.
    static bool usesVisionSegmentation();

    void generateMaskFor(const UIImageRef& photo, Completion completion);
    void generateInvertedMask(const UIImageRef& photo, bool checkFace, InvertedCompletion completion);

    void cancelMaskGeneration();
    void regenerateIfNeeded();
    void sendResponse(const UIImageRef& mask);

    const UIImageRef& inputImage() const { return inputImage_; }
    bool shouldRegenerate() const { return shouldRegenerate_; }
    bool isProcessing() const { return isProcessing_; }

private:
    MaskGenerator() = default;
    void segment(const UIImageRef& photo);

    UIImageRef inputImage_;
    Completion responseClosure_;
    std::atomic<bool> shouldRegenerate_{false};
    bool isProcessing_ = false;
};
