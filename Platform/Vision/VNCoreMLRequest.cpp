/*
 * Wraps a model around its first image input and runs it on one picture, turning the model's
 * outputs into observations. The wrapper keeps a copy of that input's description, from which
 * perform takes the feature's name, pixel format and size. The completion gets the request itself,
 * so results_ must be settled before it is called.
 */
#include "Platform/Vision/VNRequest.h"

std::shared_ptr<VNCoreMLModel> VNCoreMLModel::modelForMLModel(const std::shared_ptr<MLModel>& model) {
    if (!model) return nullptr;
    // With several image inputs the first one listed is used; perform then supplies a value for
    // that input alone.
    for (const MLFeatureDescription& input : model->modelDescription().inputs)
        if (input.isImage) {
            auto wrapper = std::make_shared<VNCoreMLModel>();
            wrapper->model_ = model;
            wrapper->input_ = input;
            return wrapper;
        }
    return nullptr;
}

bool VNCoreMLRequest::perform(const CGImageRef& image, std::string& error) {
    results_.reset();
    const MLFeatureDescription& input = model_->imageInput();
    try {
        // A declared size of zero or less falls back to the picture's own, separately for each
        // side.
        const int width = input.pixelsWide > 0 ? input.pixelsWide : image->width();
        const int height = input.pixelsHigh > 0 ? input.pixelsHigh : image->height();
        auto feature = MLFeatureValue::featureValueWithCGImage(image, width, height, input.pixelFormat);
        const MLDictionaryFeatureProvider provider({{input.name, feature}});
        const auto output = model_->model()->predictionFromFeatures(provider);
        std::vector<VNObservationRef> observations;
        for (const MLFeatureDescription& described : model_->model()->modelDescription().outputs) {
            auto value = output->featureValueForName(described.name);
            if (value && value->imageBufferValue())
                observations.push_back(std::make_shared<VNPixelBufferObservation>(value->imageBufferValue(), described.name));
            else if (value)
                observations.push_back(std::make_shared<VNCoreMLFeatureValueObservation>(value, described.name));
        }
        results_ = std::move(observations);
    } catch (const MLModelError& failure) {
        error = failure.what();
        // Here results_ is still absent from the reset above, so the completion sees the error
        // text and no results.
        if (completion_) completion_(*this, error);
        return false;
    }
    if (completion_) completion_(*this, std::nullopt);
    return true;
}
