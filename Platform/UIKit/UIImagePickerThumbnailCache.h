#pragma once
// The image picker's grid pictures, kept for the life of the process so that the picker opens
// again with its pictures at once. A picture is known by its file's path, modification time,
// size, inode and change time (a replaced or edited file is another entry, even one that kept its
// size and modification time, as a copy or a restore that preserves times does) and the side it
// was made for; once the total passes the budget the least recently used go first. Thread-safe.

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
        std::uint64_t inode = 0;
        std::int64_t changed = 0;  // the inode's change time, nanoseconds
        int side = 0;
        bool operator<(const Key& other) const {
            return std::tie(path, modified, size, inode, changed, side) <
                   std::tie(other.path, other.modified, other.size, other.inode, other.changed, other.side);
        }
    };

    // Never destroyed: workers may still find and insert while the process exits.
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
