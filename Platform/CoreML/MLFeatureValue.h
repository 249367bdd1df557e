#pragma once
// One named input or output of a model: a picture held as a pixel buffer, or a multi-array.

#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/CoreML/MLMultiArray.h"
#include "Platform/CoreVideo/CVPixelBuffer.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

// 32-bit ARGB, the format of image features.
constexpr OSType kCVPixelFormatType_32ARGB = 32;

// Thrown by loads, conversions and predictions, as the platform reports its errors.
class MLModelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class MLFeatureValue {
public:
    static std::shared_ptr<MLFeatureValue> featureValueWithPixelBuffer(CVPixelBufferRef buffer);
    static std::shared_ptr<MLFeatureValue> featureValueWithMultiArray(std::shared_ptr<MLMultiArray> array);
    // The picture stretched to width × height in the pixel format (ARGB or BGRA); throws MLModelError.
    static std::shared_ptr<MLFeatureValue> featureValueWithCGImage(const CGImageRef& image, int width, int height,
                                                                   OSType pixelFormat);
    // The same for a picture file.
    static std::shared_ptr<MLFeatureValue> featureValueWithImageAtURL(const std::string& path, int width, int height,
                                                                      OSType pixelFormat);

    const CVPixelBufferRef& imageBufferValue() const { return pixelBuffer_; }
    const std::shared_ptr<MLMultiArray>& multiArrayValue() const { return multiArray_; }

private:
    CVPixelBufferRef pixelBuffer_;
    std::shared_ptr<MLMultiArray> multiArray_;
};

class MLFeatureProvider {
public:
    virtual ~MLFeatureProvider() = default;
    virtual std::set<std::string> featureNames() const = 0;
    virtual std::shared_ptr<MLFeatureValue> featureValueForName(const std::string& name) const = 0;
};

class MLDictionaryFeatureProvider : public MLFeatureProvider {
public:
    explicit MLDictionaryFeatureProvider(std::map<std::string, std::shared_ptr<MLFeatureValue>> dictionary)
        : dictionary_(std::move(dictionary)) {}
    std::set<std::string> featureNames() const override;
    std::shared_ptr<MLFeatureValue> featureValueForName(const std::string& name) const override;

private:
    std::map<std::string, std::shared_ptr<MLFeatureValue>> dictionary_;
};

// Pixel buffer <-> picture, for image features (ARGB or BGRA buffers; other formats give nullptr).
CGImageRef CGImageFromPixelBuffer(const CVPixelBufferRef& buffer);
