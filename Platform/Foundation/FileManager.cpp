/*
 * Maps the application's standard folders to places under one home folder and wraps the file
 * system calls in results with error messages. The home is worked out from the environment on each
 * call, and the folders are created as they are asked for. The class methods use the non-throwing
 * std::filesystem calls and turn an error code into a text through fail(). The manager holds no
 * state of its own here, so the calls need no particular order.
 */
#include "Platform/Foundation/FileManager.h"

#include "Platform/Foundation/Data.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace fs = std::filesystem;

namespace {

// Returns false so that a caller can report and leave in one statement.
bool fail(std::string* error, const std::string& message) {
    if (error != nullptr) *error = message;
    return false;
}

// An unset variable and an empty one both give an empty string, so applicationHome() passes over
// either.
std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

// The first variable that is set wins. BRELLUM_HOME is taken as it stands, while the others get a
// suffix: XDG_DATA_HOME=/d gives "/d/Brellum", and HOME=/u gives "/u/.local/share/Brellum".
std::string applicationHome() {
    std::string home = environmentValue("BRELLUM_HOME");
    if (!home.empty()) return home;
    std::string data = environmentValue("XDG_DATA_HOME");
    if (!data.empty()) return data + "/Brellum";
    std::string user = environmentValue("HOME");
    if (user.empty()) user = fs::temp_directory_path().string();
    return user + "/.local/share/Brellum";
}

// The folder under the home, made on first ask; private folders get mode 0700.
URL homeFolder(const std::string& relative, bool isPrivate = false) {
    fs::path folder = fs::path(applicationHome()) / relative;
    std::error_code ignored;
    // A failure is ignored and the URL is returned all the same; the caller meets the error when
    // it first uses the folder.
    fs::create_directories(folder, ignored);
    // Applied on every ask, so a folder that already existed with a wider mode is narrowed as
    // well.
    if (isPrivate) ::chmod(folder.c_str(), 0700);
    return URL::fileURL(folder.string(), true);
}

}  // namespace

FileManager& FileManager::defaultManager() {
    static FileManager manager;
    return manager;
}

std::string FileManager::homeDirectory() const {
    std::string home = applicationHome();
    std::error_code ignored;
    fs::create_directories(home, ignored);
    return home;
}

URL FileManager::documentsDirectory() const { return homeFolder("Documents"); }
URL FileManager::cachesDirectory() const { return homeFolder("Library/Caches"); }
URL FileManager::libraryDirectory() const { return homeFolder("Library"); }
URL FileManager::preferencesDirectory() const { return homeFolder("Library/Preferences"); }
URL FileManager::temporaryDirectory() const { return homeFolder("tmp", true); }

std::vector<URL> FileManager::urls(SearchPathDirectory directory) const {
    switch (directory) {
        case SearchPathDirectory::documentDirectory: return {documentsDirectory()};
        case SearchPathDirectory::cachesDirectory: return {cachesDirectory()};
        case SearchPathDirectory::libraryDirectory: return {libraryDirectory()};
        case SearchPathDirectory::applicationSupportDirectory: return {homeFolder("Library/Application Support")};
    }
    // Reached only for a value outside the cases above.
    return {};
}

bool FileManager::fileExists(const std::string& path, bool* isDirectory) const {
    std::error_code error;
    // status follows links, so a link whose target is gone counts as not existing.
    auto status = fs::status(path, error);
    bool exists = !error && fs::exists(status);
    // Written on every call when given, so the caller need not set it beforehand.
    if (isDirectory != nullptr) *isDirectory = exists && fs::is_directory(status);
    return exists;
}

bool FileManager::createDirectory(const std::string& path, bool withIntermediateDirectories,
                                  std::string* error) const {
    std::error_code code;
    if (withIntermediateDirectories) {
        fs::create_directories(path, code);
        // create_directories returns false for a folder that is already there, so success is
        // judged by the error code and by what now stands at the path.
        if (!code && fs::is_directory(path, code)) return true;
    } else if (fs::create_directory(path, code)) {
        return true;
    } else if (!code) {
        // create_directory returns false without an error when the folder exists; unless a code is
        // set here, the message below would end in the text for success.
        code = std::make_error_code(std::errc::file_exists);  // the platform refuses an existing one
    }
    return fail(error, "cannot create folder \"" + path + "\": " + code.message());
}

std::optional<std::vector<std::string>> FileManager::contentsOfDirectory(const std::string& path,
                                                                         std::string* error) const {
    std::error_code code;
    std::vector<std::string> names;
    for (fs::directory_iterator it(path, code), end; !code && it != end; it.increment(code)) {
        names.push_back(it->path().filename().string());
    }
    // An error in opening or in stepping ends the loop with the code set; the names gathered so
    // far are dropped rather than returned as a full list.
    if (code) {
        fail(error, "cannot list \"" + path + "\": " + code.message());
        return std::nullopt;
    }
    // The file system lists entries in no fixed order; sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

bool FileManager::removeItem(const std::string& path, std::string* error) const {
    std::error_code code;
    // The link itself is examined, not its target, so a dangling link can be removed too. The
    // check is needed because remove_all treats a missing path as success.
    if (!fs::exists(fs::symlink_status(path, code))) return fail(error, "no such item \"" + path + "\"");
    if (fs::remove_all(path, code) == static_cast<std::uintmax_t>(-1) || code) {
        return fail(error, "cannot remove \"" + path + "\": " + code.message());
    }
    return true;
}

bool FileManager::moveItem(const std::string& from, const std::string& to, std::string* error) const {
    std::error_code code;
    // rename would silently replace an existing file, so a taken destination is refused first.
    if (fs::exists(fs::symlink_status(to, code))) return fail(error, "\"" + to + "\" already exists");
    fs::rename(from, to, code);
    // A rename cannot cross file systems, so the item is copied and the source removed, but only
    // once the whole copy has succeeded. If that removal fails, the move is reported as failed
    // although the copy is in place.
    if (code == std::errc::cross_device_link) {
        fs::copy(from, to, fs::copy_options::recursive, code);
        if (!code) fs::remove_all(from, code);
    }
    if (code) return fail(error, "cannot move \"" + from + "\" to \"" + to + "\": " + code.message());
    return true;
}

bool FileManager::copyItem(const std::string& from, const std::string& to, std::string* error) const {
    std::error_code code;
    if (fs::exists(fs::symlink_status(to, code))) return fail(error, "\"" + to + "\" already exists");
    // Without the recursive option, only the files directly inside a folder would be copied, not
    // its sub-folders.
    fs::copy(from, to, fs::copy_options::recursive, code);
    if (code) return fail(error, "cannot copy \"" + from + "\" to \"" + to + "\": " + code.message());
    return true;
}

bool FileManager::createFile(const std::string& path, const std::vector<std::uint8_t>& contents) const {
    // Uses the default atomic write, so an existing file is replaced whole; the reason for a
    // failure is not passed on.
    return Data(contents).writeToFile(path);
}

std::optional<std::uint64_t> FileManager::fileSize(const std::string& path) const {
    std::error_code code;
    auto size = fs::file_size(path, code);
    if (code) return std::nullopt;
    return static_cast<std::uint64_t>(size);
}

std::optional<FileSystemAttributes> FileManager::attributesOfFileSystem(const std::string& path,
                                                                        std::string* error) const {
    struct statvfs volume {};
    if (::statvfs(path.c_str(), &volume) != 0) {
        fail(error, "cannot read the volume of \"" + path + "\": " + std::error_code(errno, std::generic_category()).message());
        return std::nullopt;
    }
    FileSystemAttributes attributes;
    // Block counts are in units of f_frsize: 1,000,000 blocks of 4096 bytes make 4,096,000,000
    // bytes. The cast comes first so that the product is formed in 64 bits.
    attributes.systemSize = static_cast<std::uint64_t>(volume.f_blocks) * volume.f_frsize;
    // f_bavail leaves out the blocks reserved for the superuser, so this is the space an ordinary
    // process can fill.
    attributes.systemFreeSize = static_cast<std::uint64_t>(volume.f_bavail) * volume.f_frsize;
    return attributes;
}
