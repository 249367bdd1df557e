#include "Platform/UIKit/UIImagePickerThumbnailLoader.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Foundation/Data.h"
#include "Platform/UIKit/UIGraphics.h"
#include "Platform/UIKit/UIImagePickerThumbnailCache.h"
#include "Platform/UIKit/UIImageView.h"

#include <algorithm>
#include <thread>

UIImagePickerThumbnailLoader::UIImagePickerThumbnailLoader(std::vector<std::string> paths, int side, Delivery deliver,
                                                           Maker make, std::size_t maxInFlight)
    : paths_(std::move(paths)), side_(side), deliver_(std::move(deliver)), make_(std::move(make)),
      maxInFlight_(std::max<std::size_t>(1, maxInFlight)), states_(paths_.size(), State::none) {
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

void UIImagePickerThumbnailLoader::fill() {
    std::size_t index = 0;
    while (running_ && inFlight_ < maxInFlight_ && takeNext(index)) {
        states_[index] = State::making;
        ++inFlight_;
        std::weak_ptr<UIImagePickerThumbnailLoader> weak = shared_from_this();
        DispatchQueue::global(DispatchQoS::userInitiated)->async([weak, index, path = paths_[index], side = side_,
                                                                  make = make_] {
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
    // A file that cannot be read keeps its placeholder; it is not tried again.
    states_[index] = State::done;
    if (picture && deliver_) deliver_(index, picture);
    fill();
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
