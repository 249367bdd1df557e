#pragma once
// Whole-or-nothing files: the bytes go to a temporary file in the target's folder, are
// flushed to the disk, and the temporary is renamed over the target. A sudden stop at
// any point leaves the previous file or the new one, never half of one; what a stop leaves
// behind carries a recognisable name and is removed at the next start.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace DurableFile {

// Writes the bytes whole under the path, replacing what was there.
bool write(const std::string& path, const void* bytes, std::size_t count, std::string* error = nullptr);
// Copies a file whole under the path, replacing what was there.
bool copy(const std::string& from, const std::string& to, std::string* error = nullptr);
// Adds the bytes as a new file without replacing any: tries the names nameForAttempt(0, 1, ...)
// gives (empty ends the search) in the folder; the name used in *chosen.
bool add(const std::string& folder, const void* bytes, std::size_t count,
         const std::function<std::string(int attempt)>& nameForAttempt, std::string* chosen,
         std::string* error = nullptr);
// Replaces the folder at path with the folder fresh in one step (fresh was made with
// makeTemporaryFolder beside it and is filled); what was there is removed afterwards.
bool replaceFolder(const std::string& fresh, const std::string& path, std::string* error = nullptr);
// Flushes a file that was written in place to the disk (a finished download, a staged entry).
bool flush(int descriptor);
// Flushes a folder, so that the renames made in it last.
void flushFolder(const std::string& folder);

// A fresh, empty temporary beside the path ("<folder>/.<name>.brellum-tmp-XXXXXX"), open
// for writing; its path in *temporary. -1 when it cannot be made.
int makeTemporary(const std::string& path, std::string* temporary);
// The same for a folder, made empty.
bool makeTemporaryFolder(const std::string& path, std::string* temporary);
// True for the names makeTemporary and makeTemporaryFolder give.
bool isTemporaryName(const std::string& fileName);
// Removes every temporary left in the folder (and, when recursive, in its sub-folders),
// except those younger than the given age in seconds: another process may be writing them.
void removeStaleTemporaries(const std::string& folder, bool recursive, double minimumAgeSeconds = 0);

// Tests stop the process part-way: once this many bytes have gone through the durable
// writes of this process, it kills itself with SIGKILL (at once when the count is 0,
// after the temporary was made). Off when absent.
void setKillAfterBytesForTesting(std::optional<std::uint64_t> bytes);
// The same at a named point: "beforeRename" (all bytes flushed) or "afterRename".
void setKillAtPointForTesting(std::optional<std::string> point);

}  // namespace DurableFile
