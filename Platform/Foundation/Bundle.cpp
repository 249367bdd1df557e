/*
 * Finds the resources folder and answers lookups in it by file name, by relative path or by
 * Info.plist key. A plain name goes through an index built on the first such lookup, while a name
 * with a slash is checked on disk each time. The index and the property list are both filled
 * lazily under the same mutex and then kept for the life of the bundle.
 */
#include "Platform/Foundation/Bundle.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string findResources() {
    if (const char* configured = std::getenv("BRELLUM_RESOURCES"); configured != nullptr && *configured != '\0') {
        return configured;
    }
    std::error_code code;
    fs::path executable = fs::read_symlink("/proc/self/exe", code);
    if (code) return "Resources";
    return (executable.parent_path() / "Resources").string();
}

}  // namespace

Bundle& Bundle::main() {
    static Bundle bundle(findResources());
    return bundle;
}

Bundle::Bundle(std::string resourcePath) : resourcePath_(std::move(resourcePath)) {}

void Bundle::indexLocked() const {
    if (indexed_) return;
    // Set before the walk, so the tree is walked once even if the walk fails; files added later
    // are not found by plain name.
    indexed_ = true;
    std::error_code code;
    auto options = fs::directory_options::follow_directory_symlink | fs::directory_options::skip_permission_denied;
    std::map<std::string, std::pair<int, std::string>> best;  // name -> (depth, path)
    for (fs::recursive_directory_iterator it(resourcePath_, options, code), end; !code && it != end;
         it.increment(code)) {
        std::string name = it->path().filename().string();
        std::pair<int, std::string> candidate{it.depth(), it->path().string()};
        auto found = best.find(name);
        // Pairs compare by depth first, then by path: "icon.png" at depth 0 beats "a/icon.png" at
        // depth 1, and at equal depth the smaller path wins, whatever order the disk lists them
        // in.
        if (found == best.end() || candidate < found->second) best[name] = candidate;
    }
    for (auto& [name, entry] : best) index_[name] = entry.second;
}

std::optional<std::string> Bundle::pathForResource(const std::string& name, const std::string& type) const {
    std::string extension = type;
    // The type may be given as "png" or ".png"; both lead to "name.png".
    if (!extension.empty() && extension[0] == '.') extension.erase(0, 1);
    std::string fileName = extension.empty() ? name : name + "." + extension;
    if (fileName.empty()) return std::nullopt;
    if (fileName.find('/') != std::string::npos) {
        // A path inside the bundle; it may not climb out of it.
        fs::path candidate = fs::path(resourcePath_) / fileName;
        for (const auto& part : fs::path(fileName)) {
            if (part == "..") return std::nullopt;
        }
        std::error_code code;
        if (fs::exists(candidate, code)) return candidate.string();
        return std::nullopt;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    indexLocked();
    auto found = index_.find(fileName);
    if (found == index_.end()) return std::nullopt;
    return found->second;
}

std::optional<URL> Bundle::urlForResource(const std::string& name, const std::string& type) const {
    auto path = pathForResource(name, type);
    if (!path) return std::nullopt;
    std::error_code code;
    // Folders are indexed along with files, so the URL must be told which of the two it names.
    return URL::fileURL(*path, fs::is_directory(*path, code));
}

const PropertyList::Dictionary& Bundle::infoDictionary() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!info_) {
        auto value = PropertyList::readFile((fs::path(resourcePath_) / "Info.plist").string());
        const PropertyList::Dictionary* dictionary = value ? value->dictionary() : nullptr;
        // A missing or unreadable file is stored as an empty dictionary, so it is not read again.
        info_ = dictionary != nullptr ? *dictionary : PropertyList::Dictionary{};
    }
    // The reference outlives the lock because info_, once set, is not changed again; pointers from
    // objectForInfoDictionaryKey() rest on the same rule.
    return *info_;
}

const PropertyList::Value* Bundle::objectForInfoDictionaryKey(const std::string& key) const {
    const auto& info = infoDictionary();
    auto found = info.find(key);
    return found == info.end() ? nullptr : &found->second;
}

std::optional<std::string> Bundle::bundleIdentifier() const {
    const PropertyList::Value* value = objectForInfoDictionaryKey("CFBundleIdentifier");
    if (value == nullptr || value->string() == nullptr) return std::nullopt;
    return *value->string();
}

std::optional<URL> Bundle::appStoreReceiptURL() const {
    const char* receipt = std::getenv("BRELLUM_STORE_RECEIPT");
    if (receipt == nullptr || *receipt == '\0') return std::nullopt;
    return URL::fileURL(receipt);
}
