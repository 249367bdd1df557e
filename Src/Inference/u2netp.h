/*
 * Declares typed wrappers around a Core ML model, so that callers deal with pixel buffers instead
 * of feature names. The input and output classes both implement MLFeatureProvider, the interface
 * through which features are exchanged by name. The model class holds the loaded MLModel and
 * connects the two: it takes an input, runs a prediction and returns the result as an output
 * object.
 */
#pragma once
// The segmentation model of the application bundle ("u2netp.mlmodelc"): input "in_0", a
// 320 × 320 ARGB picture; outputs "out_p0" … "out_p6", pictures white on the person.

#include "Platform/CoreML/MLModel.h"
#include "Platform/CoreGraphics/CGImage.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <variant>
#include <vector>

// Holds one pixel buffer and presents it as the single feature "in_0". The name returned by
// featureNames has to match the one featureValueForName accepts.
class u2netpInput : public MLFeatureProvider {
public:
    // Takes the buffer as it is, without scaling or format conversion, so it must already have the
    // size and format the model expects.
    explicit u2netpInput(CVPixelBufferRef in_0) : in_0(std::move(in_0)) {}
    // Converts the picture to 320 × 320 ARGB; throws MLModelError.
    explicit u2netpInput(const CGImageRef& image);
    // Reads the picture through setIn_0WithURL, with the same target size and format as for a
    // CGImage.
    static std::shared_ptr<u2netpInput> fromImageAtURL(const std::string& path);

    void setIn_0(const CGImageRef& image);
    void setIn_0WithURL(const std::string& path);

    std::set<std::string> featureNames() const override { return {"in_0"}; }
    std::shared_ptr<MLFeatureValue> featureValueForName(const std::string& name) const override;

    // Public and replaceable: a later prediction with this input uses whatever buffer is here at
    // that time.
    CVPixelBufferRef in_0;
};

// Either wraps the provider a prediction returned or builds one from seven buffers. All reads go
// through the provider, so both kinds behave alike.
class u2netpOutput : public MLFeatureProvider {
public:
    explicit u2netpOutput(std::shared_ptr<MLFeatureProvider> provider) : provider(std::move(provider)) {}
    u2netpOutput(CVPixelBufferRef p0, CVPixelBufferRef p1, CVPixelBufferRef p2, CVPixelBufferRef p3,
                 CVPixelBufferRef p4, CVPixelBufferRef p5, CVPixelBufferRef p6);

    // This and the following accessors look their buffer up by name on each call and give nullptr
    // when the provider lacks it.
    CVPixelBufferRef out_p0() const { return output("out_p0"); }
    CVPixelBufferRef out_p1() const { return output("out_p1"); }
    CVPixelBufferRef out_p2() const { return output("out_p2"); }
    CVPixelBufferRef out_p3() const { return output("out_p3"); }
    CVPixelBufferRef out_p4() const { return output("out_p4"); }
    CVPixelBufferRef out_p5() const { return output("out_p5"); }
    CVPixelBufferRef out_p6() const { return output("out_p6"); }

    std::set<std::string> featureNames() const override { return provider->featureNames(); }
    std::shared_ptr<MLFeatureValue> featureValueForName(const std::string& name) const override {
        return provider->featureValueForName(name);
    }

    // Shared with whoever supplied it. It must not be null, since the accessors use it without a
    // check.
    std::shared_ptr<MLFeatureProvider> provider;

private:
    CVPixelBufferRef output(const std::string& name) const;
};

// Construction through a URL or the bundle loads the model at once on the calling thread, while
// the static load functions do so on a global queue.
class u2netp {
public:
    // The compiled model in the bundle; loading fails when the bundle lacks it.
    static std::string modelURL();

    explicit u2netp(std::shared_ptr<MLModel> model) : model(std::move(model)) {}
    // Load from the bundle or a given folder; throw MLModelError.
    explicit u2netp(const MLModelConfiguration& configuration);
    u2netp(const std::string& url, const MLModelConfiguration& configuration);

    using LoadResult = std::variant<std::shared_ptr<u2netp>, MLModelError>;
    // Asynchronous loads: the completion runs on a global queue.
    static void load(const MLModelConfiguration& configuration, std::function<void(LoadResult)> completion);
    // The variant holds either the ready model or the MLModelError that stopped the load, so the
    // completion must check which one it got.
    static void load(const std::string& url, const MLModelConfiguration& configuration,
                     std::function<void(LoadResult)> completion);

    // Throw MLModelError.
    std::shared_ptr<u2netpOutput> predict(const u2netpInput& input) const;
    std::shared_ptr<u2netpOutput> predict(const u2netpInput& input, const MLPredictionOptions& options) const;
    // Wraps the buffer in an input and predicts with default options; the buffer is not converted.
    std::shared_ptr<u2netpOutput> predict(CVPixelBufferRef in_0) const;
    std::vector<std::shared_ptr<u2netpOutput>> predictBatch(const std::vector<std::shared_ptr<u2netpInput>>& inputs,
                                                            const MLPredictionOptions& options) const;

    // Shared, so several wrappers can use one loaded model. The predict functions need it to be
    // set.
    std::shared_ptr<MLModel> model;
};
