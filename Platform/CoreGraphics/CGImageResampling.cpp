#include "Platform/CoreGraphics/CGImage.h"

#include <algorithm>
#include <mutex>

#include <opencv2/imgproc.hpp>

namespace {

// Sizes kept per picture: a picture usually shows at one size, a zoom passes through many.
constexpr std::size_t kKeptSizes = 3;

std::mutex& cacheLock() {
    static std::mutex* lock = new std::mutex();
    return *lock;
}

}  // namespace

CGImageRef CGImage::resampled(int width, int height) const {
    width = std::clamp(width, 1, width_);
    height = std::clamp(height, 1, height_);
    {
        std::lock_guard<std::mutex> lock(cacheLock());
        for (std::size_t i = 0; i < resampled_.size(); ++i) {
            if (resampled_[i]->width() != width || resampled_[i]->height() != height) continue;
            CGImageRef hit = resampled_[i];
            // Most recently used first.
            std::rotate(resampled_.begin(), resampled_.begin() + static_cast<std::ptrdiff_t>(i),
                        resampled_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            return hit;
        }
    }
    const cv::Mat src(height_, width_, CV_8UC4, const_cast<std::uint8_t*>(data()));
    cv::Mat dst;
    // Premultiplied pixels average correctly.
    cv::resize(src, dst, cv::Size(width, height), 0, 0, cv::INTER_AREA);
    CGImageRef made = create(width, height, dst.data, dst.step);
    if (!made) return nullptr;
    std::lock_guard<std::mutex> lock(cacheLock());
    resampled_.insert(resampled_.begin(), made);
    if (resampled_.size() > kKeptSizes) resampled_.resize(kKeptSizes);
    return made;
}
