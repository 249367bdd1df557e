/*
 * Writes files and folders under a temporary name beside the target, then gives them their final
 * name in one step. write() and copy() share writeAll() and finish(); add() links the temporary to
 * a free name instead of renaming it, and replaceFolder() swaps whole folders. The order is what
 * protects the old contents: bytes are flushed before the name changes, and the parent folder is
 * flushed after. The kill settings, shared under testingMutex, let tests stop the process between
 * these steps.
 */
#include "Platform/Foundation/DurableFile.h"

#include "Platform/Foundation/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// makeTemporary(), makeTemporaryFolder() and isTemporaryName() share this marker; if it changes,
// leftovers that carry the old one are no longer recognised.
constexpr const char* kTemporaryMarker = ".brellum-tmp-";

std::mutex testingMutex;
std::optional<std::uint64_t> killBudget;
std::optional<std::string> killPoint;

// Appends the text of errno, so callers report before they close or unlink, which could overwrite
// it.
void report(std::string* error, const std::string& message) {
    if (error != nullptr) *error = message + ": " + std::strerror(errno);
}

// The mask can be read only by setting it, so it is set to 0 and put back at once. This happens
// once per process, and a later change of the mask is not seen.
mode_t currentMask() {
    static const mode_t mask = [] {
        const mode_t value = ::umask(0);
        ::umask(value);
        return value;
    }();
    return mask;
}

void killHere() { ::kill(::getpid(), SIGKILL); }

// How many of the next count bytes may be written before the test's stop; kills when none.
std::size_t allowance(std::size_t count) {
    std::lock_guard<std::mutex> lock(testingMutex);
    if (!killBudget) return count;
    if (*killBudget == 0) killHere();
    // With 10 bytes left, a request for 8 gets 8, the next request for 8 gets 2, and the one after
    // that ends the process. The budget is charged before the write, so a short write still costs
    // the full amount.
    const std::size_t allowed = static_cast<std::size_t>(std::min<std::uint64_t>(count, *killBudget));
    *killBudget -= allowed;
    return allowed;
}

void checkpoint(const char* point) {
    std::lock_guard<std::mutex> lock(testingMutex);
    // A spent budget stops here too: with 100 bytes allowed and a file of 100 bytes, writeAll()
    // finishes and the process ends at "beforeRename".
    if ((killPoint && *killPoint == point) || (killBudget && *killBudget == 0)) killHere();
}

bool writeAll(int descriptor, const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        // Chunks are at most 1 MiB; the loop carries on after a short write from the first byte
        // not yet written.
        const std::size_t chunk = allowance(std::min<std::size_t>(count, 1 << 20));
        const ssize_t written = ::write(descriptor, bytes, chunk);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

std::string folderOf(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    // A bare name such as "a.txt" has no parent path, and an empty string cannot be opened as a
    // folder.
    return parent.empty() ? std::string(".") : parent.string();
}

// Flushes and closes the temporary, then renames it over the target.
bool finish(int descriptor, const std::string& temporary, const std::string& path, std::string* error) {
    // The flush must come before the rename; otherwise a power loss could leave the final name on
    // a file whose bytes never reached the disk.
    const bool flushed = DurableFile::flush(descriptor);
    // close() stands first in the condition so that the descriptor is closed even when the flush
    // failed.
    if (::close(descriptor) != 0 || !flushed) {
        report(error, "cannot write \"" + path + "\"");
        ::unlink(temporary.c_str());
        return false;
    }
    checkpoint("beforeRename");
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        report(error, "cannot replace \"" + path + "\"");
        ::unlink(temporary.c_str());
        return false;
    }
    // The rename itself lasts only once the folder is on disk. A failure of this flush is not
    // reported, as the new file is already in place.
    DurableFile::flushFolder(folderOf(path));
    checkpoint("afterRename");
    return true;
}

}  // namespace

namespace DurableFile {

int makeTemporary(const std::string& path, std::string* temporary) {
    const fs::path target(path);
    // For "a/b.png" the pattern is "a/.b.png.brellum-tmp-XXXXXX", and mkostemp fills in the last
    // six letters in place. The temporary stays in the target's folder because a rename cannot
    // cross file systems.
    std::string pattern = (target.parent_path() / ("." + target.filename().string() + kTemporaryMarker + "XXXXXX")).string();
    const int descriptor = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (descriptor < 0) return -1;
    // mkstemp makes the file private; a saved picture or preference gets the usual mode.
    ::fchmod(descriptor, 0666 & ~currentMask());
    *temporary = pattern;
    return descriptor;
}

bool makeTemporaryFolder(const std::string& path, std::string* temporary) {
    const fs::path target(path);
    std::string pattern = (target.parent_path() / ("." + target.filename().string() + kTemporaryMarker + "XXXXXX")).string();
    // mkdtemp makes the folder with mode 0700; the chmod below widens it to what the process mask
    // allows.
    if (::mkdtemp(pattern.data()) == nullptr) return false;
    ::chmod(pattern.c_str(), 0777 & ~currentMask());
    *temporary = pattern;
    return true;
}

bool isTemporaryName(const std::string& fileName) {
    return !fileName.empty() && fileName[0] == '.' && fileName.find(kTemporaryMarker) != std::string::npos;
}

bool write(const std::string& path, const void* bytes, std::size_t count, std::string* error) {
    std::string temporary;
    const int descriptor = makeTemporary(path, &temporary);
    if (descriptor < 0) {
        report(error, "cannot create \"" + path + "\"");
        return false;
    }
    if (!writeAll(descriptor, static_cast<const std::uint8_t*>(bytes), count)) {
        report(error, "cannot write \"" + path + "\"");
        ::close(descriptor);
        ::unlink(temporary.c_str());
        return false;
    }
    return finish(descriptor, temporary, path, error);
}

bool copy(const std::string& from, const std::string& to, std::string* error) {
    // A FIFO or a device as the source is refused, not waited on.
    const RegularFile file(from);
    if (!file.isOpen()) {
        report(error, "cannot open \"" + from + "\": " + file.problem());
        return false;
    }
    const int source = file.descriptor();
    std::string temporary;
    const int descriptor = makeTemporary(to, &temporary);
    if (descriptor < 0) {
        report(error, "cannot create \"" + to + "\"");
        return false;
    }
    std::vector<std::uint8_t> buffer(1 << 16);
    bool ok = true;
    for (;;) {
        const ssize_t count = ::read(source, buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            // A count of 0 is the end of the source and means success; a negative count is a read
            // error.
            ok = count == 0;
            break;
        }
        if (!writeAll(descriptor, buffer.data(), static_cast<std::size_t>(count))) {
            ok = false;
            break;
        }
    }
    if (!ok) {
        report(error, "cannot copy \"" + from + "\" to \"" + to + "\"");
        ::close(descriptor);
        ::unlink(temporary.c_str());
        return false;
    }
    return finish(descriptor, temporary, to, error);
}

bool add(const std::string& folder, const void* bytes, std::size_t count,
         const std::function<std::string(int attempt)>& nameForAttempt, std::string* chosen, std::string* error) {
    std::string temporary;
    // "incoming" only shapes the temporary's name; the final name comes from nameForAttempt().
    const int descriptor = makeTemporary((fs::path(folder) / "incoming").string(), &temporary);
    if (descriptor < 0) {
        report(error, "cannot create a file in \"" + folder + "\"");
        return false;
    }
    // add() does not go through finish(), so it flushes the bytes itself before a final name can
    // point to them.
    const bool written = writeAll(descriptor, static_cast<const std::uint8_t*>(bytes), count) && flush(descriptor);
    if (::close(descriptor) != 0 || !written) {
        report(error, "cannot write a file in \"" + folder + "\"");
        ::unlink(temporary.c_str());
        return false;
    }
    checkpoint("beforeRename");
    // link() never replaces a file that appeared meanwhile: the next name is tried instead.
    for (int attempt = 0;; ++attempt) {
        const std::string name = nameForAttempt(attempt);
        if (name.empty()) break;
        const std::string path = (fs::path(folder) / name).string();
        // The link gives the finished file a second name, and removing the temporary one then
        // leaves just the final name. If attempt 0 gives "1.png" and that exists, link() fails
        // with EEXIST and attempt 1 is asked for another name.
        if (::link(temporary.c_str(), path.c_str()) == 0) {
            ::unlink(temporary.c_str());
            flushFolder(folder);
            if (chosen != nullptr) *chosen = name;
            checkpoint("afterRename");
            return true;
        }
        // Only a taken name is worth another try; any other error, such as a full disk, ends the
        // search.
        if (errno != EEXIST) break;
    }
    report(error, "cannot add a file to \"" + folder + "\"");
    ::unlink(temporary.c_str());
    return false;
}

bool replaceFolder(const std::string& fresh, const std::string& path, std::string* error) {
    flushFolder(fresh);
    checkpoint("beforeRename");
    std::error_code code;
    // symlink_status does not follow links, so a dangling link at the path also counts as
    // something to replace.
    if (fs::exists(fs::symlink_status(path, code))) {
        // A plain rename cannot replace a folder that has entries, so the two names are exchanged
        // in one step and the path is at no moment without a folder.
        if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) != 0) {
            report(error, "cannot replace \"" + path + "\"");
            // The fresh folder is used up either way: on failure it is deleted here, so the caller
            // must build it again before another try.
            fs::remove_all(fresh, code);
            return false;
        }
    } else if (::rename(fresh.c_str(), path.c_str()) != 0) {
        report(error, "cannot replace \"" + path + "\"");
        fs::remove_all(fresh, code);
        return false;
    }
    flushFolder(folderOf(path));
    checkpoint("afterRename");
    // After an exchange the temporary name holds the old folder; a stop here leaves it to the next start.
    fs::remove_all(fresh, code);
    return true;
}

// EINVAL means that the descriptor's kind of file cannot be synchronised, which counts as success.
bool flush(int descriptor) { return ::fdatasync(descriptor) == 0 || errno == EINVAL; }

void flushFolder(const std::string& folder) {
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    ::fsync(descriptor);
    ::close(descriptor);
}

void removeStaleTemporaries(const std::string& folder, bool recursive, double minimumAgeSeconds) {
    std::error_code error;
    const auto now = fs::file_time_type::clock::now();
    // Paths are collected first and removed after the walk, so that the iterator does not step
    // through folders that are being deleted.
    std::vector<fs::path> stale;
    auto visit = [&](const fs::directory_entry& entry) {
        if (!isTemporaryName(entry.path().filename().string())) return;
        std::error_code timeError;
        const auto written = entry.last_write_time(timeError);
        // With a minimum age of 60, a temporary written 20 seconds ago stays and one written 90
        // seconds ago goes. One whose time cannot be read counts as stale.
        if (timeError || std::chrono::duration<double>(now - written).count() >= minimumAgeSeconds)
            stale.push_back(entry.path());
    };
    if (recursive) {
        for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) visit(*it);
    } else {
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) visit(*it);
    }
    for (const fs::path& path : stale) fs::remove_all(path, error);
}

void setKillAfterBytesForTesting(std::optional<std::uint64_t> bytes) {
    std::lock_guard<std::mutex> lock(testingMutex);
    killBudget = bytes;
}

void setKillAtPointForTesting(std::optional<std::string> point) {
    std::lock_guard<std::mutex> lock(testingMutex);
    killPoint = std::move(point);
}

}  // namespace DurableFile
