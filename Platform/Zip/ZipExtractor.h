#pragma once
// Extracts (optionally password-protected) zip archives. Entries are staged in a
// private folder inside the destination and moved into place only when the whole
// archive has been read, so a failed extraction leaves nothing half-written.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

struct ZipError {
    enum class Code {
        cannotOpen,      // missing file or not a zip archive
        damaged,         // corrupt data, bad CRC, truncated, or an unsafe entry
        wrongPassword,
        writeFailed,     // the destination could not be written (full disk, permissions)
        tooLarge,        // the entries together would pass the caller's ceiling
    };
    Code code;
    std::string description;
};

class ZipExtractor {
public:
    // entry index (1-based), total entries
    using Progress = std::function<void(std::uint64_t entry, std::uint64_t total)>;
    // reported path (the archive's path), success flag, error when it failed
    using Completion =
        std::function<void(const std::string& path, bool succeeded, const std::optional<ZipError>& error)>;

    // Synchronous: the completion runs once on the calling thread before this returns.
    // With overwrite off, an entry whose file already exists keeps the existing file.
    // A folder standing where a file entry goes fails the extraction, whatever the flag, and so
    // do two entries reaching one file (a link in the destination leading to another entry's folder).
    // An archive whose entries unpack to more than maximumUnpackedBytes in all fails whole.
    static void extract(const std::string& archivePath, const std::string& destination, bool overwrite,
                        const std::optional<std::string>& password, const Progress& progress,
                        const Completion& completion, std::uint64_t maximumUnpackedBytes = UINT64_MAX);

    // Tests simulate a full disk: the hook sees each chunk's size and returns false to fail it.
    using WriteHook = std::function<bool(std::size_t bytes)>;
    static void setWriteHook(WriteHook hook);
};
