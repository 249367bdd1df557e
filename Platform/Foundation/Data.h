#pragma once
// A byte buffer with file reading and writing that report their failures.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class URL;

class Data {
public:
    Data() = default;
    explicit Data(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    Data(const void* bytes, std::size_t count);
    static Data fromString(const std::string& text);

    // Absent when the file cannot be read or is no regular file (a FIFO, a socket or a device is
    // refused at once, never waited on); the reason goes to *error when given.
    static std::optional<Data> contentsOfFile(const std::string& path, std::string* error = nullptr);
    static std::optional<Data> contentsOf(const URL& url, std::string* error = nullptr);

    // Atomic writes go through a temporary file in the same folder and a rename.
    bool writeToFile(const std::string& path, std::string* error = nullptr, bool atomic = true) const;
    bool write(const URL& url, std::string* error = nullptr, bool atomic = true) const;

    std::size_t size() const { return bytes_.size(); }
    bool empty() const { return bytes_.empty(); }
    const std::uint8_t* data() const { return bytes_.data(); }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::vector<std::uint8_t>& bytes() { return bytes_; }
    void append(const Data& other);
    std::string toString() const { return std::string(bytes_.begin(), bytes_.end()); }

    bool operator==(const Data& other) const { return bytes_ == other.bytes_; }
    bool operator!=(const Data& other) const { return bytes_ != other.bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};
