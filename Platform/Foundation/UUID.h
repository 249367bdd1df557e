#pragma once
// Random (version 4) identifiers, written as 36 upper-case characters.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

class UUID {
public:
    UUID();
    // Accepts either case; absent for anything but 8-4-4-4-12 hex digits.
    static std::optional<UUID> fromString(const std::string& text);

    std::string uuidString() const;

    bool operator==(const UUID& other) const { return bytes_ == other.bytes_; }
    bool operator!=(const UUID& other) const { return bytes_ != other.bytes_; }
    bool operator<(const UUID& other) const { return bytes_ < other.bytes_; }

private:
    std::array<std::uint8_t, 16> bytes_{};
};
