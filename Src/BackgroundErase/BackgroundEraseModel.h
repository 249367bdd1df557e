#pragma once
// Picture operations the cut-out editors share: the person mask of a picture (person
// white, background black, at the picture's size), the person cut out through such a mask
// on the GPU, and a 512 × 512 face crop that callers use as the test for a face.

#include "Platform/UIKit/UIImage.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class MLModel;
class UIViewController;

// What the change-background screen starts from: the person over transparency, the erase mask
// the refine screen edits and the picture it compares with.
struct CutoutComposition {
    UIImageRef overlayImage;  // the cut-out; the uncut picture when no cut-out could be made
    UIImageRef maskImage;     // person black, background white; null without a cut-out
    UIImageRef previewImage;  // the cut-out as first made; null without a cut-out
};

class BackgroundEraseModel {
public:
    using MaskCompletion = std::function<void(const UIImageRef& mask)>;

    // Vision (from 15.0 on) answers before returning; the model path answers later on the
    // main queue. No mask, no answer.
    static void generateMask(const UIImageRef& image, MaskCompletion completion);
    // The model step of the older path; answers on the main queue at most once.
    static void predictMask(const std::shared_ptr<MLModel>& model, const UIImageRef& image, MaskCompletion completion);
    // The picture where the mask is white, transparent elsewhere, at the mask's size. Blocks.
    // Null without a picture or a mask, or when a texture cannot be made.
    static UIImageRef makeCutout(const UIImageRef& image, const UIImageRef& mask);
    // The cut-out at the picture's size, erased a second time through the mask redrawn at that
    // size, with the inverted mask; a second pass that fails keeps the first cut-out.
    static CutoutComposition composeCutout(const UIImageRef& image, const UIImageRef& personMask);
    // The area around the first face, upright by its eye line, at 512 × 512; null without a face.
    // The search in the turned picture runs on a reduced copy, and only the crop is drawn.
    static UIImageRef cropFace(const UIImageRef& image);
    // The same crop taken the long way, searched in and cut from the whole turned picture; kept
    // to check cropFace against.
    static UIImageRef cropFaceFromWholePicture(const UIImageRef& image);

    // The picture turned by the angle (degrees, clockwise as displayed) on a canvas that holds it,
    // drawn at the given share of its size.
    static UIImageRef rotatedImage(const UIImage& image, double degrees, double scale = 1);

private:
    static void answerFromModelMask(const UIImageRef& image, const UIImageRef& modelMask, const MaskCompletion& completion);
};

// The question an editor asks before it closes; "Discard" pops the top screen.
void presentDiscardEditsAlert(UIViewController& controller);
// The alert after a picture without a face; titled with the error's description.
void presentFaceErrorAlert(UIViewController& controller, const std::optional<std::string>& errorDescription);
