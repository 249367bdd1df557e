/*
 * Makes person masks for one request at a time per generator, moving between the main queue and a
 * serial worker queue. generateMaskFor stores the photo and completion and queues segment, which
 * picks an engine, scales the mask to the photo's size and passes it to sendResponse. That goes
 * back to the main queue, checks how much of the mask is black, answers and clears the stored
 * request. The stored photo and completion are also what regenerateIfNeeded uses to repeat a
 * request interrupted by the application leaving the foreground.
 */
#include "Src/Inference/MaskGenerator.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/UIDevice.h"
#include "Src/Inference/FaceDetection.h"
#include "Src/Inference/ImageResize.h"
#include "Src/Inference/MLModelcommunicator.h"
#include "Src/Inference/PersonMaskPictures.h"
#include "Src/Inference/SegmentationWithVision.h"
#include "Src/Inference/u2netp.h"
#include "Src/Rendering/ImageInverter.h"

#include <cstdlib>

std::string MaskGenerator::localizedDescription(MaskGeneratorError error) {
    return error == MaskGeneratorError::unsupportedImage ? "Unsupoorted Image" : "No Face Detected";
}

// Observers need a weak pointer to the generator, which exists only once a shared pointer owns it,
// so registration happens here and not in the constructor. The callbacks capture only that weak
// pointer, so they don't keep the generator alive.
std::shared_ptr<MaskGenerator> MaskGenerator::make() {
    std::shared_ptr<MaskGenerator> generator(new MaskGenerator());
    std::weak_ptr<MaskGenerator> weak = generator;
    auto& center = NotificationCenter::defaultCenter();
    auto cancel = [weak](const Notification&) {
        if (auto self = weak.lock()) self->cancelMaskGeneration();
    };
    center.addObserver(generator, cancel, UIApplicationWillResignActiveNotification);
    center.addObserver(generator, cancel, UIApplicationDidEnterBackgroundNotification);
    center.addObserver(
        generator, [weak](const Notification&) {
            if (auto self = weak.lock()) self->regenerateIfNeeded();
        },
        UIApplicationDidBecomeActiveNotification);
    return generator;
}

MaskGenerator::~MaskGenerator() { NotificationCenter::defaultCenter().removeObserver(this); }

const std::shared_ptr<DispatchQueue>& MaskGenerator::maskGenerationQueue() {
    static const std::shared_ptr<DispatchQueue> queue = DispatchQueue::serial("MaskGenerationQueue");
    return queue;
}

bool MaskGenerator::usesVisionSegmentation() {
    // atoi stops at the first dot, so "15.4.1" gives 15 and "14.8" gives 14. Text that doesn't
    // begin with a number gives 0 and selects the bundled model.
    return std::atoi(UIDevice::current()->systemVersion().c_str()) >= 15;
}

void MaskGenerator::generateMaskFor(const UIImageRef& photo, Completion completion) {
    // Kept until sendResponse clears them, because a rerun needs both the photo and the
    // completion. A second call before that replaces them.
    inputImage_ = photo;
    responseClosure_ = std::move(completion);
    shouldRegenerate_ = false;
    isProcessing_ = true;
    std::weak_ptr<MaskGenerator> weak = shared_from_this();
    // The photo is captured by value, so the worker doesn't read inputImage_, which the main queue
    // may clear.
    maskGenerationQueue()->async([weak, photo] {
        if (auto self = weak.lock()) self->segment(photo);
    });
}

void MaskGenerator::segment(const UIImageRef& photo) {
    if (!photo) return;
    UIImageRef mask;
    if (usesVisionSegmentation()) {
        mask = SegmentationWithVision::personMask(*photo);
    } else {
        // Creating the model can throw; the mask then stays null and the request is still answered
        // below.
        try {
            const u2netp model{MLModelConfiguration()};
            if (photo->cgImage())
                MLModelcommunicator(model.model).predict(photo->cgImage(), [&](UIImageRef picture) { mask = picture; });
        } catch (const MLModelError& error) {
            Log::print(std::string("Error: ") + error.what());
        }
    }
    // A request cancelled for the background runs again on return; only that one stays silent.
    if (shouldRegenerate_) return;
    // No mask still answers (with none), so a caller waiting behind a spinner hears back.
    sendResponse(mask ? resizedImage(mask, photo->size()) : nullptr);
}

// Holds a strong reference until the main queue has answered, so the generator can't disappear
// between segmentation and completion.
void MaskGenerator::sendResponse(const UIImageRef& mask) {
    auto self = shared_from_this();
    DispatchQueue::main()->async([self, mask] {
        // blackPixelCount finds pixels by the width in points, so the mask must first have one
        // pixel per point.
        UIImageRef redrawn = mask ? redrawnAtScaleOne(mask) : nullptr;
        if (!redrawn) {
            // The closure is moved out and the state reset before it is called, so a completion
            // that starts a new request here doesn't have that request wiped.
            auto closure = std::move(self->responseClosure_);
            self->isProcessing_ = false;
            self->inputImage_ = nullptr;
            self->responseClosure_ = nullptr;
            if (closure) closure(nullptr);
            return;
        }
        const CGSize size = redrawn->size();
        // Percentage of black pixels: 9,200 of 10,000 gives 92 and swaps in the white picture,
        // while 8,000 gives 80 and keeps the mask.
        const double share = static_cast<double>(blackPixelCount(*redrawn)) / (size.height * size.width) * 100;
        // Almost no person found: the whole picture counts as the person.
        UIImageRef answer = share >= 90 ? resizedImage(UIImage::named("white_image_mask.png"), size) : redrawn;
        Log::print("MaskGenerator:: sendResponse " + std::to_string(share));
        if (self->responseClosure_) self->responseClosure_(answer);
        self->shouldRegenerate_ = false;
        self->isProcessing_ = false;
        self->inputImage_ = nullptr;
        self->responseClosure_ = nullptr;
    });
}

// The face check runs on the calling thread before anything is queued, and its errors are answered
// there directly. A missing mask or a failed inversion is reported as unsupportedImage.
void MaskGenerator::generateInvertedMask(const UIImageRef& photo, bool checkFace, InvertedCompletion completion) {
    if (checkFace) {
        if (!photo || !photo->cgImage()) {
            if (completion) completion(nullptr, MaskGeneratorError::unsupportedImage);
            return;
        }
        if (!FaceDetection().detectFace(photo->cgImage())) {
            if (completion) completion(nullptr, MaskGeneratorError::noFace);
            return;
        }
    }
    generateMaskFor(photo, [completion](UIImageRef mask) {
        // sendResponse already calls this on the main queue; the extra hop runs the caller's
        // completion after sendResponse has cleared its state, so a new request started there
        // survives.
        DispatchQueue::main()->async([completion, mask] {
            UIImageRef inverted = mask ? ImageInverter().invert(mask) : nullptr;
            if (!completion) return;
            if (inverted) completion(inverted, std::nullopt);
            else completion(nullptr, MaskGeneratorError::unsupportedImage);
        });
    });
}

// Doesn't interrupt the running segmentation. It only sets the flag that makes segment drop its
// result, and does nothing when no request is open.
void MaskGenerator::cancelMaskGeneration() {
    if (!isProcessing_) return;
    Log::print("MaskGenerator:: canceled due to appDidEnterBackground");
    shouldRegenerate_ = true;
}

void MaskGenerator::regenerateIfNeeded() {
    Log::print("MaskGenerator:: Regenerate 1");
    if (shouldRegenerate_ && inputImage_ && responseClosure_) {
        Log::print("MaskGenerator:: Regenerate 2");
        // The completion is passed by value, so the copy stays valid while generateMaskFor
        // overwrites the stored one.
        generateMaskFor(inputImage_, responseClosure_);
    }
}
