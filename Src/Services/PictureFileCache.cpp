/*
 * Serves decoded pictures from a least-recently-used store bounded by bytes. On a miss,
 * loadPicture moves the work to a global queue, where picture looks again, checks the header,
 * decodes and stores. The mutex guards the list, the index and the byte total, which must change
 * together. It is not held during reading or decoding, so two callers may decode the same file at
 * once, and the copy stored first stays.
 */
#include "Src/Services/PictureFileCache.h"

#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Foundation/Log.h"
#include "Src/Extensions/UIImageExtensions.h"

#include <array>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// This is 160 MiB. A 4096 by 4096 picture counts as 64 MiB at four bytes a pixel, so two of that
// size fit and a third pushes out the oldest.
constexpr std::size_t kDefaultBudget = std::size_t{160} << 20;

int bigEndian(const unsigned char* bytes, int count) {
    // The first byte is the most significant: 00 00 04 00 gives 4 shifted by 8, which is 1024.
    int value = 0;
    for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
    return value;
}

std::optional<std::pair<int, int>> pngSize(std::ifstream& in) {
    std::array<unsigned char, 24> header{};
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(header.data()), header.size())) return std::nullopt;
    // In a PNG, eight signature bytes and a four-byte length come before the chunk type at offset
    // 12; width and height follow at 16 and 20.
    if (std::string(reinterpret_cast<char*>(header.data()) + 12, 4) != "IHDR") return std::nullopt;
    return std::make_pair(bigEndian(&header[16], 4), bigEndian(&header[20], 4));
}

// Walks the markers up to the first start-of-frame.
std::optional<std::pair<int, int>> jpegSize(std::ifstream& in) {
    // Skips the two-byte start-of-image marker, which has no length field.
    in.seekg(2);
    std::array<unsigned char, 9> segment{};
    while (in.read(reinterpret_cast<char*>(segment.data()), 4)) {
        if (segment[0] != 0xFF) return std::nullopt;
        const int marker = segment[1];
        const int length = bigEndian(&segment[2], 2);
        // C4, C8 and CC lie in the same range but are not frame headers, so their bytes must not
        // be read as a size.
        const bool startOfFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (startOfFrame) {
            if (!in.read(reinterpret_cast<char*>(segment.data()), 5)) return std::nullopt;
            // A precision byte comes first, then height, then width. The bytes 08 03 00 04 00
            // therefore give width 1024 and height 768.
            return std::make_pair(bigEndian(&segment[3], 2), bigEndian(&segment[1], 2));
        }
        // The length counts its own two bytes; a smaller value would move the reading position
        // backwards.
        if (length < 2) return std::nullopt;
        in.seekg(length - 2, std::ios::cur);
    }
    return std::nullopt;
}

}  // namespace

PictureFileCache& PictureFileCache::shared() {
    static PictureFileCache cache(kDefaultBudget);
    return cache;
}

PictureFileCache::PictureFileCache(std::size_t budgetBytes) : budget_(budgetBytes) {}

std::optional<std::pair<int, int>> PictureFileCache::pictureSizeOfFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::array<unsigned char, 8> magic{};
    if (!in.read(reinterpret_cast<char*>(magic.data()), magic.size())) return std::nullopt;
    if (magic[0] == 0x89 && magic[1] == 'P' && magic[2] == 'N' && magic[3] == 'G') return pngSize(in);
    if (magic[0] == 0xFF && magic[1] == 0xD8) return jpegSize(in);
    return std::nullopt;
}

std::optional<std::string> PictureFileCache::keyOf(const URL& file) {
    std::error_code error;
    const fs::path path = file.path();
    const auto time = fs::last_write_time(path, error);
    if (error) return std::nullopt;
    const auto size = fs::file_size(path, error);
    if (error) return std::nullopt;
    // Size and modification time are part of the key, so a replaced file misses. Its old entry
    // stays until it is evicted or removeAll runs.
    return path.string() + "|" + std::to_string(size) + "|" + std::to_string(time.time_since_epoch().count());
}

UIImageRef PictureFileCache::lookUp(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = index_.find(key);
    if (found == index_.end()) return nullptr;
    // Splicing moves the entry to the front without invalidating the iterator held in the index.
    entries_.splice(entries_.begin(), entries_, found->second);
    return found->second->picture;
}

void PictureFileCache::store(const std::string& key, const UIImageRef& picture) {
    const auto image = picture->cgImage();
    const std::size_t bytes = image ? static_cast<std::size_t>(image->width()) * image->height() * 4 : 0;
    std::lock_guard<std::mutex> lock(mutex_);
    // Another thread may have stored the same key during decoding; a second entry would leave the
    // first without an index. Refusing a picture above the whole budget also ensures that the
    // eviction loop stops before it reaches the new front entry.
    if (index_.count(key) || bytes > budget_) return;
    entries_.push_front({key, picture, bytes});
    index_[key] = entries_.begin();
    used_ += bytes;
    while (used_ > budget_) {
        used_ -= entries_.back().bytes;
        index_.erase(entries_.back().key);
        entries_.pop_back();
    }
}

UIImageRef PictureFileCache::cachedPicture(const URL& file) {
    auto key = keyOf(file);
    return key ? lookUp(*key) : nullptr;
}

UIImageRef PictureFileCache::picture(const URL& file) {
    auto key = keyOf(file);
    if (key) {
        if (auto cached = lookUp(*key)) return cached;
        // Refused before decoding: such a file would stall the screen and its memory.
        auto size = pictureSizeOfFile(file.path());
        // A size that can't be read from the header is no refusal: the file goes on to the
        // decoder.
        if (size && (size->first > kMaxSide || size->second > kMaxSide)) {
            Log::print("-- Error: " + file.path() + " is larger than " + std::to_string(kMaxSide) + " pixels on a side");
            return nullptr;
        }
    }
    // The key was taken before decoding, so if the file is replaced meanwhile, the result sits
    // under the old key and the next look-up misses.
    auto decoded = loadFromFile(file, 1);
    if (decoded && key) store(*key, decoded);
    return decoded;
}

void PictureFileCache::loadPicture(const URL& file, std::function<void(UIImageRef)> completion) {
    // A hit calls completion on the calling thread before this method returns. The queued work for
    // a miss uses this object, so the cache must outlive it.
    if (auto cached = cachedPicture(file)) return completion(cached);
    DispatchQueue::global(DispatchQoS::userInitiated)->async([this, file, completion = std::move(completion)] {
        auto decoded = picture(file);
        DispatchQueue::main()->async([completion, decoded] { completion(decoded); });
    });
}

void PictureFileCache::removeAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
    index_.clear();
    used_ = 0;
}
