#pragma once
// Files and the application's folders. The application home is $BRELLUM_HOME, else
// $XDG_DATA_HOME/Brellum, else ~/.local/share/Brellum; it holds Documents,
// Library/Caches, Library/Preferences and tmp (private to the user).

#include "Platform/Foundation/URL.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class SearchPathDirectory { documentDirectory, cachesDirectory, libraryDirectory, applicationSupportDirectory };

struct FileSystemAttributes {
    std::uint64_t systemSize = 0;
    std::uint64_t systemFreeSize = 0;
};

class FileManager {
public:
    static FileManager& defaultManager();

    // The folders are created on first ask.
    std::string homeDirectory() const;
    URL documentsDirectory() const;
    URL cachesDirectory() const;
    URL libraryDirectory() const;
    URL temporaryDirectory() const;
    URL preferencesDirectory() const;
    std::vector<URL> urls(SearchPathDirectory directory) const;

    bool fileExists(const std::string& path, bool* isDirectory = nullptr) const;
    bool createDirectory(const std::string& path, bool withIntermediateDirectories,
                         std::string* error = nullptr) const;
    // File names in the folder, sorted; absent when it cannot be listed.
    std::optional<std::vector<std::string>> contentsOfDirectory(const std::string& path,
                                                                std::string* error = nullptr) const;
    // Removes a file or a whole folder.
    bool removeItem(const std::string& path, std::string* error = nullptr) const;
    // Fails when the destination exists, as on the platform.
    bool moveItem(const std::string& from, const std::string& to, std::string* error = nullptr) const;
    bool copyItem(const std::string& from, const std::string& to, std::string* error = nullptr) const;
    bool createFile(const std::string& path, const std::vector<std::uint8_t>& contents) const;

    std::optional<std::uint64_t> fileSize(const std::string& path) const;
    // Size and free space of the volume that holds the path (statvfs).
    std::optional<FileSystemAttributes> attributesOfFileSystem(const std::string& path,
                                                               std::string* error = nullptr) const;

private:
    FileManager() = default;
};
