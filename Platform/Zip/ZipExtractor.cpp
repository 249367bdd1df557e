/*
 * Unpacks a zip archive in phases, each of which must succeed before the next begins. The entry
 * list is read and checked, the declared sizes are compared with the ceiling, every entry is
 * written to a staging folder, and only then are the files renamed to their targets. Encrypted
 * entries are read raw and go through ZipCipher and zlib here, while the others are unpacked by
 * minizip. One Extraction object holds the open archive, the entry list and the staging folder,
 * and its destructor cleans up whichever phase was reached.
 */
#include "Platform/Zip/ZipExtractor.h"

#include "Platform/Foundation/DurableFile.h"
#include "Platform/Zip/ZipCipher.h"

#include <minizip/unzip.h>
#include <zlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Guards writeHook and stays locked while the hook runs, so a hook must not call setWriteHook
// itself.
std::mutex hookMutex;
ZipExtractor::WriteHook writeHook;

bool writeAllowed(std::size_t bytes) {
    std::lock_guard<std::mutex> lock(hookMutex);
    return !writeHook || writeHook(bytes);
}

struct Entry {
    std::string name;      // as stored in the archive
    fs::path relative;     // cleaned relative path
    bool isDirectory = false;
    bool isEncrypted = false;
    bool usesDataDescriptor = false;
    unsigned long crc = 0;
    unsigned long dosDate = 0;
    unsigned long method = 0;
    std::uint64_t uncompressedSize = 0;
};

// Splits a stored name into safe components; false for names that could leave the destination.
bool safeRelativePath(const std::string& name, fs::path& out) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos) return false;
    if (name.size() >= 2 && name[1] == ':') return false;  // drive letters
    fs::path result;
    std::size_t start = 0;
    // The bound includes the end of the name, so a trailing slash gives one last empty part, which
    // is skipped. For example, "docs/./a//b.txt" becomes docs/a/b.txt.
    while (start <= name.size()) {
        std::size_t slash = name.find('/', start);
        if (slash == std::string::npos) slash = name.size();
        std::string part = name.substr(start, slash - start);
        // Only a whole part of two dots is refused; a name such as "a..b" passes.
        if (part == "..") return false;
        if (!part.empty() && part != ".") result /= part;
        start = slash + 1;
    }
    // Names such as "." or "./" clean down to nothing and are refused like the others.
    if (result.empty()) return false;
    out = result;
    return true;
}

bool isSymbolicLink(const unz_file_info64& info) {
    // The high byte tells which system made the entry. Only for Unix, number 3, do the upper 16
    // attribute bits hold a file mode that can mark a link.
    const unsigned long host = info.version >> 8;
    const unsigned long mode = info.external_fa >> 16;
    return host == 3 && S_ISLNK(static_cast<mode_t>(mode));
}

// The file a path names, its folders' links followed: two entry names can reach one file.
using FileId = std::pair<dev_t, ino_t>;
// A link in the last position is not followed, so it is identified as itself. Device and inode
// stay the same across a rename, which lets an id taken in staging be recognised at the target.
std::optional<FileId> fileIdOf(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
    return FileId{info.st_dev, info.st_ino};
}

// Carries out one extraction and is meant for a single run, since the entry list and the byte
// count are never reset.
class Extraction {
public:
    Extraction(std::string archive, fs::path destination, bool overwrite, std::optional<std::string> password,
               std::uint64_t ceiling)
        : archive_(std::move(archive)),
          destination_(std::move(destination)),
          overwrite_(overwrite),
          password_(std::move(password)),
          ceiling_(ceiling) {}

    // Runs after success as well as failure. On success, removing the staging folder also deletes
    // the old files that were set aside, which makes the replacement final.
    ~Extraction() {
        if (zip_ != nullptr) unzClose(zip_);
        if (!staging_.empty()) {
            std::error_code ignored;
            fs::remove_all(staging_, ignored);
        }
    }

    std::optional<ZipError> run(const ZipExtractor::Progress& progress) {
        std::error_code ec;
        if (!fs::is_regular_file(archive_, ec)) return fail(ZipError::Code::cannotOpen, "no archive at " + archive_);
        zip_ = unzOpen64(archive_.c_str());
        if (zip_ == nullptr) return fail(ZipError::Code::damaged, "not a zip archive or truncated");
        if (auto error = readEntries()) return error;
        // Sizes are declared up front: an archive that is too large is refused before any write.
        std::uint64_t declared = 0;
        for (const Entry& entry : entries_) {
            declared += entry.uncompressedSize;
            // The entry's own size is tested as well because the sum can wrap: with a ceiling of
            // 100 and 50 declared so far, a size of 2^64 - 10 gives a sum of 40, which would pass
            // alone. A total equal to the ceiling is accepted.
            if (entry.uncompressedSize > ceiling_ || declared > ceiling_) return tooLarge();
        }
        if (auto error = makeStaging()) return error;
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            // Walks the archive a second time. readEntries stored one entry per record without
            // skipping any, so index i and the archive's current record belong together.
            int status = i == 0 ? unzGoToFirstFile(zip_) : unzGoToNextFile(zip_);
            if (status != UNZ_OK) return fail(ZipError::Code::damaged, "cannot locate entry " + entries_[i].name);
            if (auto error = stage(entries_[i])) return error;
            // Progress covers staging only: the last call comes before anything is moved into
            // place, and the extraction can still fail after it.
            if (progress) progress(i + 1, entries_.size());
        }
        return moveIntoPlace();
    }

private:
    // In this class an empty optional means success, so each step can hand an error up with a
    // plain return.
    static std::optional<ZipError> fail(ZipError::Code code, std::string description) {
        return ZipError{code, std::move(description)};
    }

    static std::optional<ZipError> tooLarge() {
        return fail(ZipError::Code::tooLarge, "the archive unpacks to more than allowed");
    }

    std::optional<ZipError> readEntries() {
        int status = unzGoToFirstFile(zip_);
        while (status == UNZ_OK) {
            unz_file_info64 info{};
            char name[4096];
            // A name that fills the buffer would be cut short, so it is refused instead of being
            // extracted under a different name.
            if (unzGetCurrentFileInfo64(zip_, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK ||
                info.size_filename >= sizeof(name))
                return fail(ZipError::Code::damaged, "unreadable entry header");
            Entry entry;
            entry.name.assign(name, info.size_filename);
            // The name was copied by its stored length, so an embedded zero byte is still there to
            // be found; C functions would see the path end at it.
            if (entry.name.find('\0') != std::string::npos || isSymbolicLink(info) ||
                !safeRelativePath(entry.name, entry.relative))
                return fail(ZipError::Code::damaged, "unsafe entry refused");
            // back() needs a name that is not empty, which safeRelativePath has ensured by now.
            entry.isDirectory = entry.name.back() == '/';
            entry.isEncrypted = (info.flag & 1) != 0;
            entry.usesDataDescriptor = (info.flag & 8) != 0;
            entry.crc = info.crc;
            entry.dosDate = info.dosDate;
            entry.method = info.compression_method;
            entry.uncompressedSize = info.uncompressed_size;
            entries_.push_back(std::move(entry));
            status = unzGoToNextFile(zip_);
        }
        // The loop also stops when a record cannot be read; only this status shows that the whole
        // list was seen.
        if (status != UNZ_END_OF_LIST_OF_FILE) return fail(ZipError::Code::damaged, "damaged central directory");
        return std::nullopt;
    }

    // Staging lies inside the destination because the later moves use rename, which does not work
    // across file systems.
    std::optional<ZipError> makeStaging() {
        std::error_code ec;
        fs::create_directories(destination_, ec);
        if (!fs::is_directory(destination_, ec))
            return fail(ZipError::Code::writeFailed, "cannot create destination folder");
        // A temporary's name: a stop part-way leaves it to the next start's clean-up.
        std::string staging;
        if (!DurableFile::makeTemporaryFolder((destination_ / "unzip").string(), &staging))
            return fail(ZipError::Code::writeFailed, "cannot write into destination folder");
        staging_ = staging;
        return std::nullopt;
    }

    // Entries and the files they replace wait in separate folders, so no entry's name can
    // meet a replaced file.
    fs::path stagedPath(const fs::path& relative) const { return staging_ / "entries" / relative; }
    // Numbered by position in the move list, so replaced files with the same name from different
    // folders do not collide.
    fs::path asidePath(std::size_t move) const { return staging_ / "replaced" / std::to_string(move); }

    std::optional<ZipError> stage(const Entry& entry) {
        std::error_code ec;
        const fs::path target = stagedPath(entry.relative);
        if (entry.isDirectory) {
            fs::create_directories(target, ec);
            return ec ? fail(ZipError::Code::writeFailed, "cannot create folder") : std::nullopt;
        }
        // The error is not looked at here: if the folder could not be made, creating the file in
        // it fails and is reported then.
        fs::create_directories(target.parent_path(), ec);
        if (entry.isEncrypted && !password_)
            return fail(ZipError::Code::wrongPassword, "entry is encrypted and no password was given");
        // Raw mode makes minizip hand over the stored bytes as they are, still encrypted and
        // compressed, for decryptCurrent to process.
        const bool raw = entry.isEncrypted;
        int method = 0;
        int level = 0;
        if (unzOpenCurrentFile2(zip_, &method, &level, raw ? 1 : 0) != UNZ_OK)
            return fail(ZipError::Code::damaged, "cannot open entry " + entry.name);
        auto error = raw ? decryptCurrent(entry, target) : copyCurrent(entry, target);
        const int closed = unzCloseCurrentFile(zip_);
        // For an entry read to its end, closing is where minizip reports a CRC mismatch. Raw
        // entries get no such check from it, so inflateInto compares the CRC itself.
        if (!error && !raw && closed != UNZ_OK) error = dataError(entry);
        return error;
    }

    // A wrong password can slip past the one-byte header check, about once in 256 tries, and then
    // shows up as corrupt data. For encrypted entries the two cannot be told apart, so the
    // password is named first.
    std::optional<ZipError> dataError(const Entry& entry) const {
        if (entry.isEncrypted) return fail(ZipError::Code::wrongPassword, "wrong password or damaged entry " + entry.name);
        return fail(ZipError::Code::damaged, "damaged entry " + entry.name);
    }

    std::optional<ZipError> copyCurrent(const Entry& entry, const fs::path& target) {
        std::FILE* file = std::fopen(target.c_str(), "wb");
        if (file == nullptr) return fail(ZipError::Code::writeFailed, "cannot create file");
        std::vector<char> buffer(64 * 1024);
        std::optional<ZipError> error;
        // Errors leave the loop by break and not by return, so the file is closed on every path
        // and the first error is the one reported.
        for (;;) {
            const int count = unzReadCurrentFile(zip_, buffer.data(), static_cast<unsigned>(buffer.size()));
            if (count < 0) { error = dataError(entry); break; }
            if (count == 0) break;
            const auto size = static_cast<std::size_t>(count);
            if (!admit(size)) {
                error = tooLarge();
                break;
            }
            if (!writeChunk(file, buffer.data(), size)) {
                error = writeError();
                break;
            }
        }
        if (!closeFlushed(file) && !error) error = writeError();
        return error;
    }

    // Staged files reach the disk before they are moved into place.
    static bool closeFlushed(std::FILE* file) {
        // fflush must come first: it passes the stdio buffer to the system, and only then can
        // flushing the descriptor cover all the data.
        const bool flushed = std::fflush(file) == 0 && DurableFile::flush(fileno(file));
        // fclose stands first in the condition so that it runs even when flushing failed.
        return std::fclose(file) == 0 && flushed;
    }

    // Reads the raw entry, decrypts it, inflates it and checks its CRC.
    std::optional<ZipError> decryptCurrent(const Entry& entry, const fs::path& target) {
        if (entry.method != 0 && entry.method != Z_DEFLATED)
            return fail(ZipError::Code::damaged, "unsupported compression in " + entry.name);
        ZipCipher cipher(*password_);
        unsigned char header[ZipCipher::headerSize];
        if (unzReadCurrentFile(zip_, header, sizeof(header)) != static_cast<int>(sizeof(header)))
            return dataError(entry);
        unsigned char check = 0;
        // The whole header has to be decrypted, both to bring the keys to the start of the data
        // and to leave its last byte in check.
        for (unsigned char byte : header) check = cipher.decrypt(byte);
        // The check byte is the top byte of the CRC or, when the CRC follows the data in a
        // descriptor, the high byte of the DOS time. A CRC of 0x1F2E3D4C gives 0x1F; a dosDate of
        // 0x5A21B3C4 gives 0xB3.
        const auto expected = static_cast<unsigned char>(entry.usesDataDescriptor ? entry.dosDate >> 8 : entry.crc >> 24);
        if (check != expected) return fail(ZipError::Code::wrongPassword, "wrong password for " + entry.name);

        std::FILE* file = std::fopen(target.c_str(), "wb");
        if (file == nullptr) return fail(ZipError::Code::writeFailed, "cannot create file");
        auto error = inflateInto(entry, cipher, file);
        if (!closeFlushed(file) && !error) error = writeError();
        return error;
    }

    std::optional<ZipError> inflateInto(const Entry& entry, ZipCipher& cipher, std::FILE* file) {
        const bool stored = entry.method == 0;
        z_stream stream{};
        // Negative window bits select raw deflate data, since zip entries carry no zlib header or
        // trailer.
        if (!stored && inflateInit2(&stream, -MAX_WBITS) != Z_OK) return dataError(entry);
        std::vector<unsigned char> input(64 * 1024), output(64 * 1024);
        unsigned long crc = crc32(0L, Z_NULL, 0);
        std::uint64_t total = 0;
        std::optional<ZipError> error;
        int status = Z_OK;
        while (!error && status != Z_STREAM_END) {
            const int count = unzReadCurrentFile(zip_, input.data(), static_cast<unsigned>(input.size()));
            // Deflate data marks its own end, so running out of input before that mark is an
            // error. Stored data has no mark and simply ends when nothing more is read.
            if (count < 0 || (count == 0 && !stored)) { error = dataError(entry); break; }
            if (count == 0) break;
            // Decrypts in place and in reading order, which the cipher's running keys depend on
            // from one chunk to the next.
            for (int i = 0; i < count; ++i) input[i] = cipher.decrypt(input[i]);
            if (stored) {
                crc = crc32(crc, input.data(), static_cast<uInt>(count));
                total += static_cast<std::uint64_t>(count);
                if (!admit(static_cast<std::size_t>(count)))
                    error = tooLarge();
                else if (!writeChunk(file, input.data(), static_cast<std::size_t>(count)))
                    error = writeError();
                continue;
            }
            stream.next_in = input.data();
            stream.avail_in = static_cast<uInt>(count);
            // One input chunk can expand to more than the output buffer holds, so inflate is
            // called repeatedly, with the output buffer emptied between calls.
            while (!error && stream.avail_in > 0 && status != Z_STREAM_END) {
                stream.next_out = output.data();
                stream.avail_out = static_cast<uInt>(output.size());
                status = inflate(&stream, Z_NO_FLUSH);
                if (status != Z_OK && status != Z_STREAM_END) { error = dataError(entry); break; }
                const std::size_t produced = output.size() - stream.avail_out;
                crc = crc32(crc, output.data(), static_cast<uInt>(produced));
                total += produced;
                // More than the entry declares is a damaged or hostile entry: stop before it fills the disk.
                if (total > entry.uncompressedSize) { error = dataError(entry); break; }
                if (!admit(produced))
                    error = tooLarge();
                else if (!writeChunk(file, output.data(), produced))
                    error = writeError();
            }
        }
        if (!stored) inflateEnd(&stream);
        // For stored entries this is the only size check against the header. An earlier error is
        // kept, since a partial read would fail this comparison anyway.
        if (!error && (crc != entry.crc || total != entry.uncompressedSize)) error = dataError(entry);
        return error;
    }

    // Counts what is written against the ceiling, declared sizes notwithstanding.
    bool admit(std::size_t bytes) {
        unpacked_ += bytes;
        return unpacked_ <= ceiling_;
    }

    static bool writeChunk(std::FILE* file, const void* data, std::size_t size) {
        // inflate may consume input without producing output, so an empty chunk counts as written
        // and the hook is not asked.
        return size == 0 || (writeAllowed(size) && std::fwrite(data, 1, size, file) == size);
    }

    static std::optional<ZipError> writeError() {
        return fail(ZipError::Code::writeFailed, "cannot write file (disk full?)");
    }

    // A folder that already exists in the destination must not lead outside it through a link.
    bool insideDestination(const fs::path& folder) const {
        std::error_code ec;
        const fs::path root = fs::canonical(destination_, ec);
        if (ec) return false;
        // The folder may not exist yet: links are resolved in the part that does, and the rest is
        // appended as it stands.
        const fs::path resolved = fs::weakly_canonical(folder, ec);
        if (ec) return false;
        // Compares whole path components. For the root /data/out, the folder /data/output/x
        // differs at the third component, although as plain text it starts the same way.
        auto mismatch = std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end());
        return mismatch.first == root.end();
    }

    struct Move {
        fs::path staged;
        fs::path target;
    };

    // Every target is checked before the first one is moved; a move that still fails, or a
    // folder standing where a file goes, puts back what was moved, so a failed extraction
    // installs nothing and restores every file it replaced.
    std::optional<ZipError> moveIntoPlace() {
        std::vector<Move> moves;
        if (auto error = planMoves(moves)) return error;
        std::vector<fs::path> madeFolders;
        // Both lists record finished renames only, so a roll-back undoes just what really
        // happened.
        std::vector<Move> moved, replaced;
        std::set<FileId> installed;
        std::optional<ZipError> error;
        for (const Entry& entry : entries_) {
            if (!makeFolders(entry.isDirectory ? entry.relative : entry.relative.parent_path(), madeFolders)) {
                error = fail(ZipError::Code::writeFailed, "cannot create folder");
                break;
            }
        }
        for (std::size_t i = 0; !error && i < moves.size(); ++i) {
            std::error_code ec;
            const Move& move = moves[i];
            // The status is that of a link itself, not of what it points to. A link to a folder is
            // therefore set aside like a file, and a dangling link still counts as existing.
            const auto existing = fs::symlink_status(move.target, ec);
            if (fs::is_directory(existing)) {
                error = fail(ZipError::Code::writeFailed, "a folder stands where a file belongs: " +
                                                              move.target.string());
                break;
            }
            if (fs::exists(existing)) {
                // A file this extraction installed, reached through a link under another name:
                // set aside, a roll-back would put the archive's file back as the user's.
                const auto existingId = fileIdOf(move.target);
                if (existingId && installed.count(*existingId) != 0) {
                    error = fail(ZipError::Code::damaged, "two entries name one file: " + move.target.string());
                    break;
                }
                // Overwriting: the old file waits in staging until the whole archive is in place.
                const Move aside{asidePath(i), move.target};
                fs::create_directories(aside.staged.parent_path(), ec);
                fs::rename(move.target, aside.staged, ec);
                if (ec) {
                    error = fail(ZipError::Code::writeFailed, "cannot replace " + move.target.string());
                    break;
                }
                replaced.push_back(aside);
            }
            // Taken before the rename, because the staged path no longer exists afterwards.
            const auto id = fileIdOf(move.staged);
            fs::rename(move.staged, move.target, ec);
            if (ec) {
                error = fail(ZipError::Code::writeFailed, "cannot move entry into place");
                break;
            }
            if (id) installed.insert(*id);
            moved.push_back(move);
        }
        if (error) {
            std::error_code ignored;
            // The order matters: installed files go back first to free their names, then the old
            // files return, and last the new folders go, deepest first, because remove only
            // deletes empty ones. Failures are ignored so that the original error is the one
            // returned.
            for (auto it = moved.rbegin(); it != moved.rend(); ++it) fs::rename(it->target, it->staged, ignored);
            for (auto it = replaced.rbegin(); it != replaced.rend(); ++it) fs::rename(it->staged, it->target, ignored);
            for (auto it = madeFolders.rbegin(); it != madeFolders.rend(); ++it) fs::remove(*it, ignored);
            return error;
        }
        DurableFile::flushFolder(destination_.string());
        return std::nullopt;
    }

    // Only looks at the disk and changes nothing, so an error found here needs no roll-back.
    std::optional<ZipError> planMoves(std::vector<Move>& moves) const {
        // Names that clean to the same path, such as a/b and a//b, share one staged file, where
        // the later entry has overwritten the earlier. The single move therefore installs the last
        // content.
        std::vector<fs::path> planned;
        for (const Entry& entry : entries_) {
            std::error_code ec;
            const fs::path target = destination_ / entry.relative;
            const fs::path folder = entry.isDirectory ? entry.relative : entry.relative.parent_path();
            if (!insideDestination(destination_ / folder))
                return fail(ZipError::Code::damaged, "entry would leave the destination");
            if (!foldersPossible(folder))
                return fail(ZipError::Code::writeFailed, "a file stands where a folder belongs");
            // Folder entries need no move, since makeFolders creates them directly in the
            // destination.
            if (entry.isDirectory) continue;
            // A name stored twice is moved once.
            if (std::find(planned.begin(), planned.end(), target) != planned.end()) continue;
            // An existing file is kept unless overwriting; a folder in its place fails the move.
            const auto existing = fs::symlink_status(target, ec);
            if (fs::exists(existing) && !overwrite_ && !fs::is_directory(existing)) continue;
            planned.push_back(target);
            moves.push_back({stagedPath(entry.relative), target});
        }
        return std::nullopt;
    }

    // Each part of a folder path under the destination is missing or a folder.
    bool foldersPossible(const fs::path& relative) const {
        fs::path folder = destination_;
        for (const auto& part : relative) {
            folder /= part;
            std::error_code ec;
            // Links are followed here, so a link to a folder counts as a folder; planMoves has
            // already checked that the path stays inside the destination.
            const auto status = fs::status(folder, ec);
            if (fs::exists(status) && !fs::is_directory(status)) return false;
        }
        return true;
    }

    // Creates the missing parts of a folder path, remembering them for a roll-back.
    bool makeFolders(const fs::path& relative, std::vector<fs::path>& made) const {
        fs::path folder = destination_;
        for (const auto& part : relative) {
            folder /= part;
            std::error_code ec;
            // For a folder that already exists this returns false without an error, so only new
            // folders are remembered, parents before children. The roll-back walks that list
            // backwards.
            if (fs::create_directory(folder, ec)) made.push_back(folder);
            if (ec) return false;
        }
        return true;
    }

    std::string archive_;
    fs::path destination_;
    bool overwrite_;
    std::optional<std::string> password_;
    std::uint64_t ceiling_;
    std::uint64_t unpacked_ = 0;
    unzFile zip_ = nullptr;
    // Stays empty until the folder has been made, which is how the destructor knows whether there
    // is anything to remove.
    fs::path staging_;
    // Kept in the archive's own order, which the second walk in run relies on.
    std::vector<Entry> entries_;
};

}  // namespace

void ZipExtractor::extract(const std::string& archivePath, const std::string& destination, bool overwrite,
                           const std::optional<std::string>& password, const Progress& progress,
                           const Completion& completion, std::uint64_t maximumUnpackedBytes) {
    std::optional<ZipError> error;
    {
        // The inner block ends the extraction before the completion runs, so by then the archive
        // is closed and the staging folder has been cleaned up.
        Extraction extraction(archivePath, destination, overwrite, password, maximumUnpackedBytes);
        error = extraction.run(progress);
    }
    if (completion) completion(archivePath, !error.has_value(), error);
}

// An empty hook switches the check off again, and writeAllowed then lets every chunk through.
void ZipExtractor::setWriteHook(WriteHook hook) {
    std::lock_guard<std::mutex> lock(hookMutex);
    writeHook = std::move(hook);
}
