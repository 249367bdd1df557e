#include "Src/Inference/ImageInpaint.h"

#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Src/Inference/ExemplarInpainter.h"
#include "Src/Inference/UIImageMat.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>

ImageInpaint::ImageInpaint() : engine_(std::make_unique<ExemplarInpainter>()) {}

ImageInpaint::~ImageInpaint() = default;

float ImageInpaint::maskShare(const UIImage& mask) {
    const CGImageRef& bitmap = mask.cgImage();
    if (!bitmap) return 0;
    // A stroke's end asks the emptiness and the size gate of the same mask: scan it once.
    // Bitmaps are immutable, so the one last scanned (while it lives) keeps its count.
    static std::mutex lastLock;
    static std::weak_ptr<const CGImage> lastBitmap;
    static int lastMarked = 0;
    std::optional<int> known;
    {
        std::lock_guard<std::mutex> guard(lastLock);
        if (!lastBitmap.expired() && lastBitmap.lock() == bitmap) known = lastMarked;
    }
    const int marked = known ? *known : countMarked(*bitmap);
    if (!known) {
        std::lock_guard<std::mutex> guard(lastLock);
        lastBitmap = bitmap;
        lastMarked = marked;
    }
    const CGSize size = mask.size();
    const int area = static_cast<int>(static_cast<double>(size.width) * static_cast<double>(size.height));
    return static_cast<float>(marked) / static_cast<float>(area);
}

int ImageInpaint::countMarked(const CGImage& bitmap) {
    // Read in place: the grey conversion ignores alpha, so no opaque copy is needed.
    const cv::Mat rgba(bitmap.height(), bitmap.width(), CV_8UC4, const_cast<std::uint8_t*>(bitmap.data()),
                       bitmap.bytesPerRow());
    // Bands of rows through a small grey buffer each: a whole grey copy of a 2048-pixel mask
    // costs more in fresh pages than the count itself.
    constexpr int kBand = 32;
    std::atomic<int> marked{0};
    cv::parallel_for_(cv::Range(0, (rgba.rows + kBand - 1) / kBand), [&](const cv::Range& bands) {
        cv::Mat grey;
        for (int band = bands.start; band < bands.end; ++band) {
            const int top = band * kBand, bottom = std::min(rgba.rows, top + kBand);
            cv::cvtColor(rgba.rowRange(top, bottom), grey, cv::COLOR_BGRA2GRAY);
            marked += cv::countNonZero(grey);
        }
    });
    return marked.load();
}

bool ImageInpaint::shouldProcessImage(const UIImage& mask) const {
    const double share = maskShare(mask);
    return share < 0.6 && share > 1e-6;
}

bool ImageInpaint::isMaskEmpty(const UIImage& mask) const {
    return static_cast<double>(maskShare(mask)) < 1e-14;
}

void ImageInpaint::setImage(const UIImage& image, const UIImage& sourceMask) {
    // The copies and conversions of the 2048-pixel pair run on the worker, not on the
    // thread that asked: the caller's frame must not wait for them. The bitmaps are
    // immutable, so holding them is enough.
    auto self = shared_from_this();
    auto picture = std::make_shared<UIImage>(image);
    auto mask = std::make_shared<UIImage>(sourceMask);
    DispatchQueue::global(DispatchQoS::userInitiated)->async([self, picture, mask] {
        self->engine_->prepare(UIImageToMat(*picture, false), UIImageToMat(*mask, false));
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
