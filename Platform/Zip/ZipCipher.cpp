/*
 * Encrypts and decrypts bytes with three 32-bit keys that are first stirred by the password. Each
 * byte handled changes the keys, so an object must be fed one entry's bytes in order, header
 * first, and a new entry needs a new object.
 */
#include "Platform/Zip/ZipCipher.h"

#include <zlib.h>

#include <random>

namespace {
std::uint32_t crcStep(std::uint32_t crc, unsigned char byte) {
    static const z_crc_t* table = get_crc_table();
    return static_cast<std::uint32_t>(table[(crc ^ byte) & 0xff]) ^ (crc >> 8);
}
}  // namespace

ZipCipher::ZipCipher(const std::string& password) : keys_{0x12345678u, 0x23456789u, 0x34567890u} {
    for (char c : password) update(static_cast<unsigned char>(c));
}

void ZipCipher::update(unsigned char plain) {
    keys_[0] = crcStep(keys_[0], plain);
    keys_[1] = (keys_[1] + (keys_[0] & 0xff)) * 134775813u + 1;
    keys_[2] = crcStep(keys_[2], static_cast<unsigned char>(keys_[1] >> 24));
}

unsigned char ZipCipher::keyByte() const {
    const std::uint32_t temp = (keys_[2] | 2) & 0xffff;
    return static_cast<unsigned char>((temp * (temp ^ 1)) >> 8);
}

unsigned char ZipCipher::encrypt(unsigned char plain) {
    const unsigned char cipher = plain ^ keyByte();
    // The keys advance on the plain byte, here and in decrypt, so both directions walk through the
    // same key sequence.
    update(plain);
    return cipher;
}

unsigned char ZipCipher::decrypt(unsigned char cipher) {
    const unsigned char plain = cipher ^ keyByte();
    update(plain);
    return plain;
}

std::array<unsigned char, ZipCipher::headerSize> ZipCipher::makeHeader(unsigned char checkByte) {
    std::random_device random;
    std::array<unsigned char, headerSize> header{};
    // Fills all but the last of the header bytes with random values; encrypting them also moves
    // the keys on to where the entry data starts.
    for (std::size_t i = 0; i + 1 < headerSize; ++i) header[i] = encrypt(static_cast<unsigned char>(random()));
    header[headerSize - 1] = encrypt(checkByte);
    return header;
}
