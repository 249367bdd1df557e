/*
 * Moves bytes between memory and files, and turns each failure into a message for the caller. The
 * URL forms accept only file addresses and hand over to the path forms. Reading goes through
 * RegularFile, and atomic writing is left to DurableFile.
 */
#include "Platform/Foundation/Data.h"

#include "Platform/Foundation/DurableFile.h"
#include "Platform/Foundation/RegularFile.h"
#include "Platform/Foundation/URL.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

void report(std::string* error, const std::string& message) {
    if (error != nullptr) *error = message;
}

// Reads errno, so it must be called before anything else can change it.
std::string reason(const std::string& what, const std::string& path) {
    return what + " \"" + path + "\": " + std::strerror(errno);
}

}  // namespace

Data::Data(const void* bytes, std::size_t count)
    : bytes_(static_cast<const std::uint8_t*>(bytes), static_cast<const std::uint8_t*>(bytes) + count) {}

Data Data::fromString(const std::string& text) { return Data(text.data(), text.size()); }

std::optional<Data> Data::contentsOfFile(const std::string& path, std::string* error) {
    // Only a regular file is read: a FIFO or a device at the path would hold the reader for good.
    const RegularFile file(path);
    if (!file.isOpen()) {
        report(error, "cannot open \"" + path + "\": " + file.problem());
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    // The size only sets the starting capacity; the loop below reads to the end, so a file that
    // grows meanwhile is still read in full.
    bytes.reserve(static_cast<std::size_t>(file.size()));
    std::uint8_t buffer[65536];
    for (;;) {
        const ssize_t count = ::read(file.descriptor(), buffer, sizeof buffer);
        // A signal interrupted the read before any byte arrived; this is no failure, so it is
        // tried again.
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            report(error, reason("cannot read", path));
            return std::nullopt;
        }
        if (count == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + count);
    }
    return Data(std::move(bytes));
}

std::optional<Data> Data::contentsOf(const URL& url, std::string* error) {
    if (!url.isFileURL()) {
        report(error, "not a file address: " + url.absoluteString());
        return std::nullopt;
    }
    return contentsOfFile(url.path(), error);
}

bool Data::writeToFile(const std::string& path, std::string* error, bool atomic) const {
    if (atomic) return DurableFile::write(path, bytes_.data(), bytes_.size(), error);
    // Opening with "wb" empties an existing file at once, so a failure after this point has
    // already lost the old contents.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        report(error, reason("cannot create", path));
        return false;
    }
    // An empty buffer may have a null data pointer, so fwrite is skipped for it.
    bool written = bytes_.empty() || std::fwrite(bytes_.data(), 1, bytes_.size(), file) == bytes_.size();
    // fclose writes out what stdio still buffers, so a full disk may show only here.
    bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        report(error, reason("cannot write", path));
        return false;
    }
    return true;
}

bool Data::write(const URL& url, std::string* error, bool atomic) const {
    if (!url.isFileURL()) {
        report(error, "not a file address: " + url.absoluteString());
        return false;
    }
    return writeToFile(url.path(), error, atomic);
}

void Data::append(const Data& other) { bytes_.insert(bytes_.end(), other.bytes_.begin(), other.bytes_.end()); }
