#include "Src/Inference/ImageInpaint.h"

#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Src/Inference/ExemplarInpainter.h"
#include "Src/Inference/UIImageMat.h"

#include <opencv2/imgproc.hpp>

ImageInpaint::ImageInpaint() : engine_(std::make_unique<ExemplarInpainter>()) {}

ImageInpaint::~ImageInpaint() = default;

float ImageInpaint::maskShare(const UIImage& mask) {
    const CGImageRef& bitmap = mask.cgImage();
    if (!bitmap) return 0;
    // Read in place: the grey conversion ignores alpha, so no opaque copy is needed.
    const cv::Mat rgba(bitmap->height(), bitmap->width(), CV_8UC4, const_cast<std::uint8_t*>(bitmap->data()),
                       bitmap->bytesPerRow());
    cv::Mat grey;
    cv::cvtColor(rgba, grey, cv::COLOR_BGRA2GRAY);
    const int marked = cv::countNonZero(grey);
    const CGSize size = mask.size();
    const int area = static_cast<int>(static_cast<double>(size.width) * static_cast<double>(size.height));
    return static_cast<float>(marked) / static_cast<float>(area);
}

bool ImageInpaint::shouldProcessImage(const UIImage& mask) const {
    const double share = maskShare(mask);
    return share < 0.6 && share > 1e-6;
}

bool ImageInpaint::isMaskEmpty(const UIImage& mask) const {
    return static_cast<double>(maskShare(mask)) < 1e-14;
}

void ImageInpaint::setImage(const UIImage& image, const UIImage& sourceMask) {
    engine_->prepare(UIImageToMat(image, false), UIImageToMat(sourceMask, false));
    auto self = shared_from_this();
    DispatchQueue::global(DispatchQoS::userInitiated)->async([self] {
        self->initializeThings();
        self->runLoop();
    });
}

void ImageInpaint::initializeThings() { engine_->initializeThings(); }

void ImageInpaint::runLoop() {
    const bool filled = engine_->runLoop([this](float progress) {
        if (auto delegate = delegate_.lock()) delegate->setProgress(progress);
    });
    if (filled) engine_->generateInpaintedImage();
    returnImage();
}

void ImageInpaint::returnImage() {
    UIImageRef result = MatToUIImage(engine_->returnImage());
    if (auto delegate = delegate_.lock()) delegate->inpaintedImage(result);
}
