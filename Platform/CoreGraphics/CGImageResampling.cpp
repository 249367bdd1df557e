#include "Platform/CoreGraphics/CGImage.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include <opencv2/imgproc.hpp>

namespace {

// Sizes kept per picture: a picture usually shows at one size, a zoom passes through many.
constexpr std::size_t kKeptSizes = 3;

std::mutex& cacheLock() {
    static std::mutex* lock = new std::mutex();
    return *lock;
}

// The source pixels [first, first + count) that output pixel i of an area average spans, with
// their shares of it (scale = source pixels per output pixel, at least 1).
struct Taps {
    int first = 0;
    std::vector<float> weights;
};

Taps tapsOf(int i, double scale, int sourceSize) {
    const double start = i * scale, end = std::min((i + 1) * scale, double(sourceSize));
    Taps taps;
    taps.first = static_cast<int>(std::floor(start));
    const int last = std::min(sourceSize, static_cast<int>(std::ceil(end)));
    for (int j = taps.first; j < last; ++j)
        taps.weights.push_back(static_cast<float>((std::min(end, j + 1.0) - std::max(start, double(j))) / scale));
    return taps;
}

// The output pixels whose spans meet the source pixels [from, to).
std::pair<int, int> reach(int from, int to, double scale, int outputSize) {
    const int first = std::clamp(static_cast<int>(std::floor(from / scale)), 0, outputSize);
    const int last = std::clamp(static_cast<int>(std::ceil(to / scale)), 0, outputSize);
    return {first, last};
}

// Area-averages the part of source that lands on level's pixels [x0, x1) x [y0, y1): each output
// pixel is the mean of the source area it covers, as a whole-picture area resample gives it.
void averageInto(const CGImage& source, std::uint8_t* level, int levelWidth, int levelHeight, int x0, int x1, int y0,
                 int y1) {
    const double sx = double(source.width()) / levelWidth, sy = double(source.height()) / levelHeight;
    std::vector<Taps> columns;
    for (int x = x0; x < x1; ++x) columns.push_back(tapsOf(x, sx, source.width()));
    std::vector<float> sum(std::size_t(x1 - x0) * 4);
    for (int y = y0; y < y1; ++y) {
        std::fill(sum.begin(), sum.end(), 0.0f);
        const Taps rows = tapsOf(y, sy, source.height());
        for (std::size_t r = 0; r < rows.weights.size(); ++r) {
            const std::uint8_t* line = source.row(rows.first + static_cast<int>(r));
            const float wy = rows.weights[r];
            for (std::size_t c = 0; c < columns.size(); ++c) {
                const Taps& taps = columns[c];
                const std::uint8_t* p = line + std::size_t(taps.first) * 4;
                float acc[4] = {0, 0, 0, 0};
                for (std::size_t k = 0; k < taps.weights.size(); ++k, p += 4)
                    for (int ch = 0; ch < 4; ++ch) acc[ch] += p[ch] * taps.weights[k];
                for (int ch = 0; ch < 4; ++ch) sum[c * 4 + ch] += acc[ch] * wy;
            }
        }
        std::uint8_t* out = level + (std::size_t(y) * levelWidth + x0) * 4;
        for (std::size_t i = 0; i < sum.size(); ++i)
            out[i] = static_cast<std::uint8_t>(std::clamp(std::lrint(sum[i]), 0L, 255L));
    }
}

std::shared_ptr<CGImage> copyOf(const CGImage& level) {
    std::vector<std::uint8_t> pixels(level.data(), level.data() + level.bytesPerRow() * std::size_t(level.height()));
    return std::make_shared<CGImage>(level.width(), level.height(), std::move(pixels));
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
    // Made in place, and writable: updateResampled() redoes parts of it.
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
    cv::Mat dst(height, width, CV_8UC4, pixels.data());
    // Premultiplied pixels average correctly.
    cv::resize(src, dst, dst.size(), 0, 0, cv::INTER_AREA);
    CGImageRef made = std::make_shared<CGImage>(width, height, std::move(pixels));
    std::lock_guard<std::mutex> lock(cacheLock());
    resampled_.insert(resampled_.begin(), made);
    if (resampled_.size() > kKeptSizes) resampled_.resize(kKeptSizes);
    return made;
}

void CGImage::updateResampled(const CGRect& changed, const CGImage* previous) {
    const CGRect box = changed.integral().intersection(CGRect(0, 0, width_, height_));
    std::lock_guard<std::mutex> lock(cacheLock());
    if (previous && previous != this && previous->width_ == width_ && previous->height_ == height_) {
        for (const CGImageRef& lent : previous->resampled_) {
            const bool have = std::any_of(resampled_.begin(), resampled_.end(), [&](const CGImageRef& level) {
                return level->width() == lent->width() && level->height() == lent->height();
            });
            if (!have && resampled_.size() < kKeptSizes) resampled_.push_back(copyOf(*lent));
        }
    }
    if (box.isNull() || box.isEmpty()) return;
    const int bx0 = static_cast<int>(box.minX()), bx1 = static_cast<int>(box.maxX());
    const int by0 = static_cast<int>(box.minY()), by1 = static_cast<int>(box.maxY());
    for (CGImageRef& level : resampled_) {
        const int w = level->width(), h = level->height();
        const auto [x0, x1] = reach(bx0, bx1, double(width_) / w, w);
        const auto [y0, y1] = reach(by0, by1, double(height_) / h, h);
        if (x0 >= x1 || y0 >= y1) continue;
        // A level someone still holds keeps its pixels; the cache takes a redone copy.
        std::shared_ptr<CGImage> target = level.use_count() == 1 ? std::const_pointer_cast<CGImage>(level) : copyOf(*level);
        averageInto(*this, target->mutableData(), w, h, x0, x1, y0, y1);
        level = target;
    }
}
