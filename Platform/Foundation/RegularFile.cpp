/*
 * The constructor does all the work: it opens the path, examines what it opened, and leaves either
 * a descriptor with its size or an error number. The accessors only report that outcome, and the
 * destructor closes a descriptor that was kept.
 */
#include "Platform/Foundation/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

RegularFile::RegularFile(const std::string& path) {
    // Not blocking, so that a FIFO opens at once and can be told apart.
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file < 0) {
        error_ = errno;
        return;
    }
    struct stat facts {};
    // Asks about the open descriptor, not the path, so the file checked is the file later read
    // even if the path is replaced meanwhile.
    if (::fstat(file, &facts) != 0) {
        error_ = errno;
    } else if (!S_ISREG(facts.st_mode)) {
        error_ = S_ISDIR(facts.st_mode) ? EISDIR : 0;
    } else {
        const int flags = ::fcntl(file, F_GETFL);
        // F_SETFL replaces the whole set of status flags, so the current ones are read first and
        // only O_NONBLOCK is taken out.
        if (flags < 0 || ::fcntl(file, F_SETFL, flags & ~O_NONBLOCK) != 0) {
            error_ = errno;
        } else {
            descriptor_ = file;
            size_ = static_cast<std::uint64_t>(facts.st_size);
            return;
        }
    }
    ::close(file);
}

RegularFile::~RegularFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

bool RegularFile::missing() const { return !isOpen() && error_ == ENOENT; }

std::string RegularFile::problem() const {
    if (isOpen()) return {};
    return error_ != 0 ? std::strerror(error_) : "not a regular file";
}
