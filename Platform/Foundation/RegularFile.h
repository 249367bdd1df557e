#pragma once
// A regular file open for reading, or why it is not. Whatever else stands at the path (a FIFO,
// a device, a socket) is refused without being waited on: a plain open of a FIFO blocks until
// a writer comes, which for a model or a module nobody writes is forever.

#include <cstdint>
#include <string>

class RegularFile {
public:
    explicit RegularFile(const std::string& path);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    bool isOpen() const { return descriptor_ >= 0; }
    // Open for plain blocking reads; -1 when not open.
    int descriptor() const { return descriptor_; }
    // As it was when opened.
    std::uint64_t size() const { return size_; }
    // Nothing at the path.
    bool missing() const;
    // Why it is not open, as a message may say it ("Is a directory", "not a regular file").
    std::string problem() const;

private:
    int descriptor_ = -1;
    std::uint64_t size_ = 0;
    int error_ = 0;  // 0 when open, or when something other than a regular file is there
};
