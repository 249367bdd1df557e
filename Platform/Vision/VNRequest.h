#pragma once
// Vision requests. A request handler performs them on a picture; each keeps its results.
// Faces and person masks come from trained models run by the Core ML stand-in's .tflite
// interpreter, Core ML requests from the model's network.

#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/CoreML/MLModel.h"
#include "Platform/Vision/VNObservation.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class VNRequest {
public:
    virtual ~VNRequest() = default;
    // Absent until the request ran successfully.
    const std::optional<std::vector<VNObservationRef>>& results() const { return results_; }
    // Runs on the picture; false with an error text when it cannot.
    virtual bool perform(const CGImageRef& image, std::string& error) = 0;

protected:
    std::optional<std::vector<VNObservationRef>> results_;
};

class VNDetectFaceRectanglesRequest : public VNRequest {
public:
    bool perform(const CGImageRef& image, std::string& error) override;
};

class VNDetectFaceLandmarksRequest : public VNRequest {
public:
    // Faces to find landmarks in; without them the request finds the faces itself.
    void setInputFaceObservations(std::vector<std::shared_ptr<VNFaceObservation>> faces) { inputFaces_ = std::move(faces); }
    bool perform(const CGImageRef& image, std::string& error) override;

private:
    std::vector<std::shared_ptr<VNFaceObservation>> inputFaces_;
};

// A person mask (white on the person, grey along soft edges) as a BGRA pixel buffer of the
// picture's size: the segmentation model's probability, upsampled along the photo's edges.
class VNGeneratePersonSegmentationRequest : public VNRequest {
public:
    bool perform(const CGImageRef& image, std::string& error) override;
};

// Vision's wrapper of a Core ML model: it needs an image input.
class VNCoreMLModel {
public:
    // nullptr when the model has no image input (the platform's failure to wrap it).
    static std::shared_ptr<VNCoreMLModel> modelForMLModel(const std::shared_ptr<MLModel>& model);
    const std::shared_ptr<MLModel>& model() const { return model_; }
    const MLFeatureDescription& imageInput() const { return input_; }

private:
    std::shared_ptr<MLModel> model_;
    MLFeatureDescription input_;
};

enum class VNImageCropAndScaleOption : int { centerCrop = 0, scaleFit = 1, scaleFill = 2 };

class VNCoreMLRequest : public VNRequest {
public:
    using CompletionHandler = std::function<void(VNCoreMLRequest& request, const std::optional<std::string>& error)>;
    VNCoreMLRequest(std::shared_ptr<VNCoreMLModel> model, CompletionHandler completion)
        : model_(std::move(model)), completion_(std::move(completion)) {}
    // The picture is stretched to the model's input size (scale-fill).
    VNImageCropAndScaleOption imageCropAndScaleOption = VNImageCropAndScaleOption::scaleFill;
    // Image outputs give pixel-buffer observations, others feature-value observations, in
    // the model's output order; the completion runs before perform returns.
    bool perform(const CGImageRef& image, std::string& error) override;

private:
    std::shared_ptr<VNCoreMLModel> model_;
    CompletionHandler completion_;
};
