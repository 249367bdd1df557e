#pragma once
// Frame and spiral pictures, decoded once and kept while they fit the byte budget, so that
// a picker cell shown again or a set chosen again does not read and decode its file anew.
// A file changed on disk (a download replaced it) is decoded again. Pictures wider or taller
// than kMaxSide are treated as unreadable: they are refused from their header alone.

#include "Platform/Foundation/URL.h"
#include "Platform/UIKit/UIImage.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

class PictureFileCache {
public:
    static constexpr int kMaxSide = 4096;

    static PictureFileCache& shared();
    explicit PictureFileCache(std::size_t budgetBytes);

    // The file's picture at scale 1; none (after a "-- Error: " line) when it cannot be read.
    UIImageRef picture(const URL& file);
    // The cached picture, or none without touching the file.
    UIImageRef cachedPicture(const URL& file);
    // Decodes on a global queue unless cached; answers on the main queue.
    void loadPicture(const URL& file, std::function<void(UIImageRef)> completion);
    void removeAll();

    // Pixel width and height from a PNG or JPEG header; none for anything else.
    static std::optional<std::pair<int, int>> pictureSizeOfFile(const std::string& path);

private:
    struct Entry {
        std::string key;
        UIImageRef picture;
        std::size_t bytes = 0;
    };
    static std::optional<std::string> keyOf(const URL& file);
    UIImageRef lookUp(const std::string& key);
    void store(const std::string& key, const UIImageRef& picture);

    std::mutex mutex_;
    std::size_t budget_;
    std::size_t used_ = 0;
    std::list<Entry> entries_;  // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};
