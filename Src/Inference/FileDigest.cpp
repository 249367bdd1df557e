/*
 * Streams a file through OpenSSL's SHA-256 in 64 KiB pieces, so memory use does not grow with the
 * file.
 */
#include "Src/Inference/FileDigest.h"

#include <openssl/evp.h>

#include <fstream>
#include <memory>
#include <vector>

std::optional<std::string> sha256HexOfFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return std::nullopt;
    std::vector<char> buffer(1 << 16);
    while (file) {
        file.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // The last read usually comes up short and sets the fail state, yet its bytes still count:
        // 100000 bytes arrive as 65536 and then 34464.
        if (file.gcount() > 0 && EVP_DigestUpdate(context.get(), buffer.data(), static_cast<size_t>(file.gcount())) != 1)
            return std::nullopt;
    }
    if (file.bad()) return std::nullopt;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return std::nullopt;
    static const char* hex = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first, so byte 0xAF becomes "af" and 32 bytes give 64 characters.
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 15];
    }
    return text;
}
