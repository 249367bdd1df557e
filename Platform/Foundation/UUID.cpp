/*
 * Holds an identifier as 16 bytes, filled at random or parsed from text, and writes it as hex
 * digits with dashes. Parsing and writing agree on the layout: the dashes at text positions 8, 13,
 * 18 and 23 stand before bytes 4, 6, 8 and 10.
 */
#include "Platform/Foundation/UUID.h"

#include <cctype>
#include <random>

namespace {

std::mt19937_64& generator() {
    // Each thread seeds its own engine on first use, so creating identifiers needs no lock.
    thread_local std::mt19937_64 engine{std::random_device{}()};
    return engine;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isDashPosition(std::size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

}  // namespace

UUID::UUID() {
    auto& engine = generator();
    for (std::size_t i = 0; i < bytes_.size(); i += 8) {
        std::uint64_t random = engine();
        for (std::size_t j = 0; j < 8; ++j) bytes_[i + j] = static_cast<std::uint8_t>(random >> (8 * j));
    }
    // The low four bits stay random and the high four are fixed: 0xAB becomes 0x4B. Below, two
    // bits are fixed, so 0xFF becomes 0xBF.
    bytes_[6] = static_cast<std::uint8_t>((bytes_[6] & 0x0F) | 0x40);  // version 4
    bytes_[8] = static_cast<std::uint8_t>((bytes_[8] & 0x3F) | 0x80);  // RFC 4122 variant
}

std::optional<UUID> UUID::fromString(const std::string& text) {
    if (text.size() != 36) return std::nullopt;
    // Starts out random, but the 32 digits of a valid text overwrite all 16 bytes. The version is
    // not checked.
    UUID uuid;
    std::size_t byte = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (isDashPosition(i)) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        int high = hexValue(text[i]);
        // Every group has an even number of digits, so the last pair starts at 34 and i + 1 stays
        // within the text.
        int low = hexValue(text[i + 1]);
        if (high < 0 || low < 0 || isDashPosition(i + 1)) return std::nullopt;
        uuid.bytes_[byte++] = static_cast<std::uint8_t>(high * 16 + low);
        i += 2;
    }
    return uuid;
}

std::string UUID::uuidString() const {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text.push_back(digits[bytes_[i] >> 4]);
        text.push_back(digits[bytes_[i] & 0x0F]);
    }
    return text;
}
