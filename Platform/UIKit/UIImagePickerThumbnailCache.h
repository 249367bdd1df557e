#pragma once
// The image picker's grid pictures, kept for the life of the process so that the picker opens
// again with its pictures at once. A picture is known by its file's path, modification time and
// size (a replaced or edited file is another entry) and the side it was made for; once the total
// passes the budget the least recently used go first. Thread-safe.

#include "Platform/UIKit/UIImage.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

class UIImagePickerThumbnailCache {
public:
    struct Key {
        std::string path;
        std::int64_t modified = 0;  // nanoseconds, as the file system keeps it
        std::uint64_t size = 0;
        int side = 0;
        bool operator<(const Key& other) const {
            return std::tie(path, modified, size, side) < std::tie(other.path, other.modified, other.size, other.side);
        }
    };

    static UIImagePickerThumbnailCache& shared();
    // The key of the file as it is now; none when it is not there.
    static std::optional<Key> keyOf(const std::string& path, int side);

    explicit UIImagePickerThumbnailCache(std::size_t budgetBytes);

    UIImageRef find(const Key& key);
    void insert(const Key& key, const UIImageRef& picture);

private:
    using Entry = std::pair<Key, UIImageRef>;

    std::mutex mutex_;
    std::size_t budget_;
    std::size_t bytes_ = 0;
    std::list<Entry> entries_;  // most recently used first
    std::map<Key, std::list<Entry>::iterator> index_;
};
