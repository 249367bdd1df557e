/*
 * Computes SHA-256 through OpenSSL's EVP calls, either over bytes in memory or over a file read
 * piece by piece, and writes both results as text with one helper. For a file, RegularFile decides
 * whether the path may be read and owns the descriptor until the digest is finished.
 */
#include "Platform/Foundation/SHA256.h"

#include "Platform/Foundation/RegularFile.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace {

std::string hexText(const unsigned char* digest, unsigned int length) {
    static const char* hex = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        // The high half comes first: the byte 0x3F becomes "3", then "f".
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 15];
    }
    return text;
}

std::optional<std::string> digestOfOpenFile(int file) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return std::nullopt;
    std::vector<unsigned char> chunk(1 << 20);
    for (;;) {
        const ssize_t got = read(file, chunk.data(), chunk.size());
        // A signal interrupted the read before any byte arrived, so repeating it neither skips nor
        // repeats data.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        // Only the bytes just read are fed in; after a short read the rest of the chunk still
        // holds older data.
        if (EVP_DigestUpdate(context.get(), chunk.data(), static_cast<std::size_t>(got)) != 1) return std::nullopt;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return std::nullopt;
    return hexText(digest, length);
}

}  // namespace

std::string sha256Hex(const std::vector<std::uint8_t>& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    return hexText(digest, length);
}

std::optional<std::string> sha256HexOfFile(const std::string& path) {
    const RegularFile file(path);
    if (!file.isOpen()) return std::nullopt;
    return digestOfOpenFile(file.descriptor());
}
