#pragma once
// The traditional zip cipher (the one with the 12-byte encryption header). Debian's
// minizip is built without it, so both directions are done here on raw entry data.

#include <array>
#include <cstdint>
#include <string>

class ZipCipher {
public:
    static constexpr std::size_t headerSize = 12;

    explicit ZipCipher(const std::string& password);

    unsigned char encrypt(unsigned char plain);
    unsigned char decrypt(unsigned char cipher);

    // Twelve encrypted header bytes whose last plain byte is the check byte.
    std::array<unsigned char, headerSize> makeHeader(unsigned char checkByte);

private:
    void update(unsigned char plain);
    unsigned char keyByte() const;
    std::uint32_t keys_[3];
};
