/*
 * Keeps thumbnails in a list ordered by last use, with a map from key to list position for lookup.
 * Finding or inserting moves an entry to the front, and inserting drops entries from the back
 * while the byte total is over budget. The list, map and total change together under one mutex.
 */
#include "Platform/UIKit/UIImagePickerThumbnailCache.h"

#include <sys/stat.h>

namespace {

// About a thousand grid pictures of a phone screen's cell.
constexpr std::size_t kSharedBudget = 64u << 20;

std::size_t bytesOf(const UIImageRef& picture) {
    const auto& image = picture->cgImage();
    // Widened before multiplying so the product can't overflow an int. 128 rows of 512 bytes count
    // as 65536, and 1024 such pictures fill the shared budget.
    return image ? static_cast<std::size_t>(image->bytesPerRow()) * image->height() : 0;
}

}  // namespace

UIImagePickerThumbnailCache& UIImagePickerThumbnailCache::shared() {
    static auto* cache = new UIImagePickerThumbnailCache(kSharedBudget);
    return *cache;
}

std::optional<UIImagePickerThumbnailCache::Key> UIImagePickerThumbnailCache::keyOf(const std::string& path, int side) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    const auto nanoseconds = [](const timespec& time) { return std::int64_t(time.tv_sec) * 1000000000 + time.tv_nsec; };
    return Key{path, nanoseconds(info.st_mtim), static_cast<std::uint64_t>(info.st_size),
               static_cast<std::uint64_t>(info.st_ino), nanoseconds(info.st_ctim), side};
}

UIImagePickerThumbnailCache::UIImagePickerThumbnailCache(std::size_t budgetBytes) : budget_(budgetBytes) {}

UIImageRef UIImagePickerThumbnailCache::find(const Key& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = index_.find(key);
    if (found == index_.end()) return nullptr;
    // Splicing relinks the node without moving it, so the iterator stored in index_ stays valid.
    entries_.splice(entries_.begin(), entries_, found->second);
    return found->second->second;
}

void UIImagePickerThumbnailCache::insert(const Key& key, const UIImageRef& picture) {
    if (!picture) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto found = index_.find(key); found != index_.end()) {
        // Taken off first, or a replaced picture would be counted twice.
        bytes_ -= bytesOf(found->second->second);
        entries_.erase(found->second);
        index_.erase(found);
    }
    entries_.emplace_front(key, picture);
    index_[key] = entries_.begin();
    bytes_ += bytesOf(picture);
    // The newest entry stays even when it alone is over the budget.
    while (bytes_ > budget_ && entries_.size() > 1) {
        bytes_ -= bytesOf(entries_.back().second);
        // The map entry goes first, while the key in the list node still exists.
        index_.erase(entries_.back().first);
        entries_.pop_back();
    }
}
