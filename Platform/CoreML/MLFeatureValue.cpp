/*
 * Builds feature values from pixel buffers, arrays, bitmaps and picture files, and turns pixel
 * buffers back into bitmaps. A file is decoded to a bitmap, the bitmap is stretched and its
 * channels reordered into a new pixel buffer, and that buffer is wrapped as the value. Bitmaps
 * hold RGBA bytes while buffers hold ARGB or BGRA, so both directions shuffle channels through
 * OpenCV.
 */
#include "Platform/CoreML/MLFeatureValue.h"

#include "Platform/CoreGraphics/CGImageCodec.h"

#include <opencv2/imgproc.hpp>

#include <fstream>
#include <iterator>
#include <vector>

std::shared_ptr<MLFeatureValue> MLFeatureValue::featureValueWithPixelBuffer(CVPixelBufferRef buffer) {
    auto value = std::make_shared<MLFeatureValue>();
    value->pixelBuffer_ = std::move(buffer);
    return value;
}

std::shared_ptr<MLFeatureValue> MLFeatureValue::featureValueWithMultiArray(std::shared_ptr<MLMultiArray> array) {
    auto value = std::make_shared<MLFeatureValue>();
    value->multiArray_ = std::move(array);
    return value;
}

std::shared_ptr<MLFeatureValue> MLFeatureValue::featureValueWithCGImage(const CGImageRef& image, int width, int height,
                                                                        OSType pixelFormat) {
    if (!image) throw MLModelError("The image has no bitmap.");
    if (width <= 0 || height <= 0) throw MLModelError("Invalid image size.");
    if (pixelFormat != kCVPixelFormatType_32ARGB && pixelFormat != kCVPixelFormatType_32BGRA)
        throw MLModelError("Unsupported pixel format.");
    // Borrows the bitmap's bytes without copying; OpenCV wants a non-const pointer, but the matrix
    // is only read from. Passing bytesPerRow lets rows carry padding.
    const cv::Mat source(image->height(), image->width(), CV_8UC4, const_cast<std::uint8_t*>(image->data()),
                         image->bytesPerRow());
    cv::Mat stretched;
    // Width and height scale independently, so the aspect ratio is not kept.
    cv::resize(source, stretched, cv::Size(width, height), 0, 0, cv::INTER_LINEAR);
    auto buffer = std::make_shared<CVPixelBuffer>(width, height, pixelFormat);
    // Wraps the new buffer's own memory, so the channel shuffle writes straight into the result.
    cv::Mat target(height, width, CV_8UC4, buffer->baseAddress(), buffer->bytesPerRow());
    // RGBA -> ARGB or BGRA
    const int argb[] = {0, 1, 1, 2, 2, 3, 3, 0};
    // Pairs are source channel, target channel: 0, 2 sends red to byte 2 and 2, 0 sends blue to
    // byte 0, while green and alpha stay put.
    const int bgra[] = {0, 2, 1, 1, 2, 0, 3, 3};
    cv::mixChannels(&stretched, 1, &target, 1, pixelFormat == kCVPixelFormatType_32ARGB ? argb : bgra, 4);
    return featureValueWithPixelBuffer(buffer);
}

std::shared_ptr<MLFeatureValue> MLFeatureValue::featureValueWithImageAtURL(const std::string& path, int width,
                                                                           int height, OSType pixelFormat) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // A missing or empty file leaves no bytes, so it ends in the same error as an undecodable one.
    const auto decoded = bytes.empty() ? std::nullopt : CGImageCodec::decode(bytes.data(), bytes.size());
    const CGImageRef image = decoded ? decoded->image : nullptr;
    if (!image) throw MLModelError("Cannot read the image at " + path);
    return featureValueWithCGImage(image, width, height, pixelFormat);
}

std::set<std::string> MLDictionaryFeatureProvider::featureNames() const {
    std::set<std::string> names;
    for (const auto& entry : dictionary_) names.insert(entry.first);
    return names;
}

std::shared_ptr<MLFeatureValue> MLDictionaryFeatureProvider::featureValueForName(const std::string& name) const {
    auto found = dictionary_.find(name);
    // An unknown name gives nullptr, not an exception.
    return found == dictionary_.end() ? nullptr : found->second;
}

CGImageRef CGImageFromPixelBuffer(const CVPixelBufferRef& buffer) {
    if (!buffer) return nullptr;
    const OSType format = buffer->pixelFormatType();
    if (format != kCVPixelFormatType_32ARGB && format != kCVPixelFormatType_32BGRA) return nullptr;
    const int width = static_cast<int>(buffer->width()), height = static_cast<int>(buffer->height());
    const cv::Mat source(height, width, CV_8UC4, const_cast<std::uint8_t*>(buffer->baseAddress()),
                         buffer->bytesPerRow());
    std::vector<std::uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    cv::Mat rgba(height, width, CV_8UC4, pixels.data());
    const int fromARGB[] = {1, 0, 2, 1, 3, 2, 0, 3};
    const int fromBGRA[] = {2, 0, 1, 1, 0, 2, 3, 3};
    cv::mixChannels(&source, 1, &rgba, 1, format == kCVPixelFormatType_32ARGB ? fromARGB : fromBGRA, 4);
    // The pixels are moved into the image only after the shuffle, because rgba writes through
    // their storage.
    return CGImage::create(width, height, std::move(pixels));
}
