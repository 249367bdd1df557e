#include "Platform/UIKit/UIImagePickerThumbnailLoader.h"

#include "Platform/CoreGraphics/CGImageDecodeSize.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/RegularFile.h"
#include "Platform/UIKit/UIGraphics.h"
#include "Platform/UIKit/UIImagePickerThumbnailCache.h"
#include "Platform/UIKit/UIImageView.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <thread>

namespace {

// Most headers sit in the first few kilobytes; a JPEG's metadata segments may push its frame
// header further.
constexpr std::size_t kHeaderRead = 64 << 10, kLongHeaderRead = 1 << 20;
// What a decode holds at its peak per pixel of the picture it makes, beside the file: the decoder's
// own buffer (three or four bytes a pixel, a HEIF's planes) and the four of the picture it is
// copied into. The picker's memory benchmark measures 8.0 for an 8-bit PNG and 8.3 for a HEIC; a
// 16-bit PNG holds more.
constexpr std::size_t kDecodeBytesPerPixel = 9;

std::size_t readAt(int descriptor, std::uint8_t* into, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t read = ::pread(descriptor, into + done, count - done, off_t(done));
        if (read < 0 && errno == EINTR) continue;
        if (read <= 0) break;
        done += std::size_t(read);
    }
    return done;
}

}  // namespace

UIImagePickerThumbnailLoader::UIImagePickerThumbnailLoader(std::vector<std::string> paths, int side, Delivery deliver,
                                                           Maker make, std::size_t maxInFlight, Promise promise,
                                                           std::size_t budgetBytes,
                                                           std::shared_ptr<DispatchQueue> workers)
    : paths_(std::move(paths)), side_(side), deliver_(std::move(deliver)), make_(std::move(make)),
      maxInFlight_(std::max<std::size_t>(1, maxInFlight)), promise_(std::move(promise)), budget_(budgetBytes),
      workers_(workers ? std::move(workers) : DispatchQueue::global(DispatchQoS::userInitiated)),
      states_(paths_.size(), State::none), promises_(paths_.size()) {
    for (std::size_t i = 0; i < paths_.size(); ++i)
        if (paths_[i].empty()) states_[i] = State::done;
}

std::size_t UIImagePickerThumbnailLoader::defaultInFlight() {
    // Half the processors: the landing video and the window keep theirs.
    return std::clamp<std::size_t>(std::thread::hardware_concurrency() / 2, 1, 4);
}

void UIImagePickerThumbnailLoader::start() {
    running_ = true;
    auto& cache = UIImagePickerThumbnailCache::shared();
    for (std::size_t i = 0; i < paths_.size(); ++i) {
        if (states_[i] != State::none) continue;
        // A look at the file's size and time, no decoding: a picker opened again shows at once.
        const auto key = UIImagePickerThumbnailCache::keyOf(paths_[i], side_);
        if (auto picture = key ? cache.find(*key) : nullptr) {
            states_[i] = State::done;
            if (deliver_) deliver_(i, picture);
        } else {
            states_[i] = State::queued;
        }
    }
    fill();
}

void UIImagePickerThumbnailLoader::stop() {
    running_ = false;
    for (auto& state : states_)
        if (state == State::queued) state = State::none;
}

void UIImagePickerThumbnailLoader::setVisible(std::size_t first, std::size_t last) {
    visibleFirst_ = std::min(first, paths_.size());
    visibleLast_ = std::clamp(last, visibleFirst_, paths_.size());
}

bool UIImagePickerThumbnailLoader::takeNext(std::size_t& index) {
    for (std::size_t i = visibleFirst_; i < visibleLast_; ++i)
        if (states_[i] == State::queued) return index = i, true;
    for (std::size_t i = 0; i < states_.size(); ++i)
        if (states_[i] == State::queued) return index = i, true;
    return false;
}

std::size_t UIImagePickerThumbnailLoader::promised(std::size_t index) {
    if (!promises_[index]) promises_[index] = promise_ ? promise_(paths_[index], side_) : 0;
    return *promises_[index];
}

void UIImagePickerThumbnailLoader::fill() {
    std::size_t index = 0;
    while (running_ && inFlight_ < maxInFlight_ && takeNext(index)) {
        // The next picture waits for room rather than let smaller ones pass it, which could put a
        // large photo off for good; with nothing in flight it goes, whatever it weighs.
        const std::size_t cost = promised(index);
        if (inFlight_ > 0 && cost > budget_ - std::min(budget_, bytesInFlight_)) break;
        states_[index] = State::making;
        ++inFlight_;
        bytesInFlight_ += cost;
        std::weak_ptr<UIImagePickerThumbnailLoader> weak = shared_from_this();
        workers_->async([weak, index, path = paths_[index], side = side_, make = make_] {
            auto& cache = UIImagePickerThumbnailCache::shared();
            const auto key = UIImagePickerThumbnailCache::keyOf(path, side);
            UIImageRef picture = key ? cache.find(*key) : nullptr;
            if (!picture && make) {
                picture = make(path, side);
                if (picture && key) cache.insert(*key, picture);
            }
            DispatchQueue::main()->async([weak, index, picture] {
                if (auto self = weak.lock()) self->finished(index, picture);
            });
        });
    }
}

void UIImagePickerThumbnailLoader::finished(std::size_t index, const UIImageRef& picture) {
    --inFlight_;
    bytesInFlight_ -= *promises_[index];
    // A file that cannot be read keeps its placeholder; it is not tried again.
    states_[index] = State::done;
    if (picture && deliver_) deliver_(index, picture);
    fill();
}

std::size_t UIImagePickerThumbnailLoader::promiseOf(const std::string& path, int side) {
    const RegularFile file(path);
    if (!file.isOpen()) return 0;
    std::vector<std::uint8_t> start;
    std::optional<CGSize> size;
    for (const std::size_t length : {kHeaderRead, kLongHeaderRead}) {
        start.resize(std::size_t(std::min<std::uint64_t>(length, file.size())));
        start.resize(readAt(file.descriptor(), start.data(), start.size()));
        size = CGImageDecodeSize::predicted(start.data(), start.size(), file.size(), side);
        if (size || start.size() >= file.size()) break;
    }
    if (!size) return std::numeric_limits<std::size_t>::max();
    const auto pixels = std::size_t(size->width) * std::size_t(size->height);
    return std::size_t(file.size()) + pixels * kDecodeBytesPerPixel;
}

UIImageRef UIImagePickerThumbnailLoader::makeThumbnail(const std::string& path, int side) {
    if (side < 1) return nullptr;
    auto data = Data::contentsOfFile(path);
    auto picture = data ? UIImage::fromData(*data, 1, side) : nullptr;
    if (!picture) return nullptr;
    const CGSize size = picture->size();
    if (size.width <= 0 || size.height <= 0) return nullptr;
    const CGRect square{{0, 0}, {CGFloat(side), CGFloat(side)}};
    UIGraphicsBeginImageContextWithOptions(square.size, true, 1);
    picture->draw(UIImageView::placement(square, size, UIViewContentMode::scaleAspectFill));
    auto small = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return small;
}
