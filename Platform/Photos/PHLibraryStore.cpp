/*
 * Keeps the photo library as a plain folder of files, with edits in a subfolder that holds one
 * folder per edited file. There is no index: scan derives the records from the directory listing
 * and the identifiers from the file names, and find scans anew. An asset counts as edited when its
 * rendered file exists, which also decides the path shown. New pictures and edits are written
 * through DurableFile, under a numbered name and as a whole folder respectively.
 */
#include "Platform/Photos/PHLibraryStore.h"

#include "Platform/Foundation/DurableFile.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/PropertyList.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

// The leading dot keeps this folder out of scan, which skips such names.
const char* const kEditsFolder = ".edits";
const char* const kRenderedFile = "rendered.jpg";
const char* const kAdjustmentFile = "adjustment.plist";

std::string lowercased(std::string text) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // bytes outside ASCII can be as plain char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The seed is a parameter so that one name can give two different hashes, as identifierForFileName
// needs.
std::uint64_t fnv1a(const std::string& text, std::uint64_t seed) {
    std::uint64_t hash = seed;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    return hash;
}

double secondsSince1970(fs::file_time_type time) {
    // file_time_type's epoch is unspecified before C++20; go through the system clock.
    auto system = std::chrono::system_clock::now() + (time - fs::file_time_type::clock::now());
    return std::chrono::duration<double>(system.time_since_epoch()).count();
}

// A cheap fingerprint from write time and size, without reading the contents: a time count of 1700
// and 2048 bytes give "1700:2048". A file whose time cannot be read gives "-".
std::string stamp(const fs::path& path) {
    std::error_code error;
    auto time = fs::last_write_time(path, error);
    if (error) return "-";
    auto size = fs::file_size(path, error);
    return std::to_string(time.time_since_epoch().count()) + ":" + std::to_string(error ? 0 : size);
}

// The n of "IMG_<n>.<ext>", or 0.
int pictureNumber(const std::string& name) {
    // "IMG_0042.jpg" gives 42. "IMG_12_a.jpg" gives 0, because the character after the number is
    // not a dot, and so does "IMG_12", where nothing follows it.
    int number = 0;
    char dot = 0;
    if (std::sscanf(name.c_str(), "IMG_%d%c", &number, &dot) == 2 && dot == '.') return number;
    return 0;
}

}  // namespace

PHLibraryStore::PHLibraryStore(std::string folder) : folder_(std::move(folder)) {
    // What a sudden stop left half-written: never an asset, never an edit.
    DurableFile::removeStaleTemporaries(folder_, false);
    DurableFile::removeStaleTemporaries((fs::path(folder_) / kEditsFolder).string(), false);
}

// Two 64-bit hashes of the name fill a UUID-shaped text: high supplies the groups of 8, 4 and 4
// digits, low those of 4 and 12. The identifier depends on the name alone, so renaming a file
// makes it a different asset, and changing a seed or the layout would orphan identifiers that
// callers have kept.
std::string PHLibraryStore::identifierForFileName(const std::string& fileName) {
    char text[64];
    std::uint64_t high = fnv1a(fileName, 14695981039346656037ULL);
    std::uint64_t low = fnv1a(fileName, 0x9E3779B97F4A7C15ULL);
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%04X-%012llX", static_cast<unsigned>(high >> 32),
                  static_cast<unsigned>((high >> 16) & 0xFFFF), static_cast<unsigned>(high & 0xFFFF),
                  static_cast<unsigned>(low >> 48), static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFULL));
    return std::string(text) + "/L0/001";
}

// Goes by the extension alone, in any letter case; the contents are not examined.
PHAssetMediaType PHLibraryStore::mediaTypeForFileName(const std::string& fileName) {
    static const std::set<std::string> pictures{".jpg", ".jpeg", ".jpe", ".jfif", ".png", ".bmp", ".webp",
                                                 ".tif", ".tiff", ".heic", ".heif", ".avif", ".gif"};
    static const std::set<std::string> videos{".mp4", ".mov", ".m4v", ".avi", ".mkv", ".webm"};
    std::string extension = lowercased(fs::path(fileName).extension().string());
    if (pictures.count(extension)) return PHAssetMediaType::image;
    if (videos.count(extension)) return PHAssetMediaType::video;
    return PHAssetMediaType::unknown;
}

std::vector<PHAssetRecord> PHLibraryStore::scan() const {
    std::vector<PHAssetRecord> records;
    std::error_code error;
    // With the error code, a folder that does not exist gives an empty loop instead of an
    // exception.
    for (const auto& entry : fs::directory_iterator(folder_, error)) {
        std::string name = entry.path().filename().string();
        if (name.empty() || name[0] == '.' || !entry.is_regular_file(error)) continue;
        PHAssetMediaType type = mediaTypeForFileName(name);
        if (type == PHAssetMediaType::unknown) continue;
        PHAssetRecord record;
        record.fileName = name;
        record.localIdentifier = identifierForFileName(name);
        record.mediaType = type;
        auto written = fs::last_write_time(entry.path(), error);
        record.creationDate = error ? 0 : secondsSince1970(written);
        record.modificationDate = record.creationDate;
        fs::path rendered = renderedPath(name);
        record.hasAdjustments = fs::exists(rendered, error);
        // The signature covers the original and, when there is one, the rendered edit, so saving
        // an edit changes it although the original stays untouched.
        record.signature = stamp(entry.path());
        if (record.hasAdjustments) {
            record.signature += "|" + stamp(rendered);
            auto edited = fs::last_write_time(rendered, error);
            // The later of the two times counts: an original written at 100 and rendered at 250
            // has creation date 100 and modification date 250.
            if (!error) record.modificationDate = std::max(record.modificationDate, secondsSince1970(edited));
        }
        records.push_back(std::move(record));
    }
    // Directory order is unspecified, so sorting keeps fetches repeatable. Names compare as text:
    // "IMG_10000.jpg" comes before "IMG_9999.jpg".
    std::sort(records.begin(), records.end(),
              [](const PHAssetRecord& a, const PHAssetRecord& b) { return a.fileName < b.fileName; });
    return records;
}

// Costs a full scan per call; to look up many identifiers, scan once and search the result.
std::optional<PHAssetRecord> PHLibraryStore::find(const std::string& localIdentifier) const {
    for (auto& record : scan()) {
        if (record.localIdentifier == localIdentifier) return record;
    }
    return std::nullopt;
}

std::string PHLibraryStore::originalPath(const std::string& fileName) const {
    return (fs::path(folder_) / fileName).string();
}

// The folder carries the full file name with its extension, so IMG_0001.jpg and IMG_0001.png keep
// separate edits.
std::string PHLibraryStore::editFolder(const std::string& fileName) const {
    return (fs::path(folder_) / kEditsFolder / fileName).string();
}

std::string PHLibraryStore::renderedPath(const std::string& fileName) const {
    return (fs::path(editFolder(fileName)) / kRenderedFile).string();
}

std::string PHLibraryStore::adjustmentPath(const std::string& fileName) const {
    return (fs::path(editFolder(fileName)) / kAdjustmentFile).string();
}

std::string PHLibraryStore::displayPath(const std::string& fileName) const {
    std::string rendered = renderedPath(fileName);
    return FileManager::defaultManager().fileExists(rendered) ? rendered : originalPath(fileName);
}

std::optional<PHAdjustmentData> PHLibraryStore::adjustmentData(const std::string& fileName) const {
    auto value = PropertyList::readFile(adjustmentPath(fileName));
    const PropertyList::Dictionary* fields = value ? value->dictionary() : nullptr;
    if (!fields) return std::nullopt;
    // The pointer leads into the parsed value and is valid only while that lives; null means the
    // field is absent or not a string.
    auto text = [&](const char* key) -> const std::string* {
        auto found = fields->find(key);
        return found == fields->end() ? nullptr : found->second.string();
    };
    auto data = fields->find("data");
    // One missing or mistyped field discards the whole set, so callers never see partial
    // adjustment data.
    if (!text("formatIdentifier") || !text("formatVersion") || data == fields->end() || !data->second.data()) {
        return std::nullopt;
    }
    return PHAdjustmentData(*text("formatIdentifier"), *text("formatVersion"), *data->second.data());
}

std::optional<std::string> PHLibraryStore::addFile(const Data& bytes, const std::string& extension, std::string* error) {
    // Held from the listing to the write, so that two saves through this store do not settle on
    // the same number.
    std::lock_guard<std::mutex> lock(addMutex_);
    // Made on the first save only: merely looking at the library leaves no folder behind.
    if (!FileManager::defaultManager().createDirectory(folder_, true, error)) return std::nullopt;
    int next = 1;
    std::error_code listing;
    for (const auto& entry : fs::directory_iterator(folder_, listing)) {
        // Numbering continues after the highest one, whatever the extension, and gaps are not
        // filled: IMG_0003.jpg and IMG_0007.png lead to 8.
        next = std::max(next, pictureNumber(entry.path().filename().string()) + 1);
    }
    std::string name;
    const bool added = DurableFile::add(
        folder_, bytes.data(), bytes.size(),
        [&](int attempt) {
            // Later attempts move on to higher numbers; from attempt 1000 on, the empty name
            // offers no further candidate. The 4 in the format is a minimum width, so 10000 is
            // written in full.
            if (attempt >= 1000) return std::string();
            char candidate[64];
            std::snprintf(candidate, sizeof candidate, "IMG_%04d.%s", next + attempt, extension.c_str());
            return std::string(candidate);
        },
        &name, error);
    if (!added) return std::nullopt;
    return name;
}

bool PHLibraryStore::commitEdit(const std::string& fileName, const PHAdjustmentData& adjustment,
                                const std::string& rendered, std::string* error) {
    // The rendered picture and its adjustment data are built in a fresh folder that then
    // takes the edit folder's place in one step: a stop leaves the old edit or the new one.
    const std::string edits = (fs::path(folder_) / kEditsFolder).string();
    if (!FileManager::defaultManager().createDirectory(edits, true, error)) return false;
    std::string fresh;
    if (!DurableFile::makeTemporaryFolder(editFolder(fileName), &fresh)) {
        if (error) *error = "cannot prepare the edit of " + fileName;
        return false;
    }
    PropertyList::Dictionary fields{{"formatIdentifier", adjustment.formatIdentifier()},
                                    {"formatVersion", adjustment.formatVersion()},
                                    {"data", adjustment.data()}};
    const Data plist = PropertyList::writeXML(PropertyList::Value(fields));
    // Both files must be in place before the swap. If either fails, only the fresh folder is
    // removed and an earlier edit remains as it was.
    if (!DurableFile::write((fs::path(fresh) / kAdjustmentFile).string(), plist.data(), plist.size(), error) ||
        !DurableFile::copy(rendered, (fs::path(fresh) / kRenderedFile).string(), error)) {
        std::error_code ignored;
        fs::remove_all(fresh, ignored);
        return false;
    }
    return DurableFile::replaceFolder(fresh, editFolder(fileName), error);
}

// The original is not touched, so displayPath falls back to it once the rendered file is gone.
// Removing an edit that does not exist does nothing, and failures are not reported.
void PHLibraryStore::removeEdit(const std::string& fileName) {
    std::error_code ignored;
    fs::remove_all(editFolder(fileName), ignored);
}
