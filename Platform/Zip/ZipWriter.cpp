/*
 * Builds a zip archive through minizip, entry by entry. The add methods turn their input into
 * bytes and a Unix file mode, then pass both to addEntry. That either lets minizip deflate the
 * bytes or, given a password, calls addEncrypted, which deflates and encrypts them itself and
 * hands over the finished data. The handle is the only state: once close() has cleared it, or if
 * the archive never opened, adding returns false.
 */
#include "Platform/Zip/ZipWriter.h"

#include "Platform/Zip/ZipCipher.h"

#include <minizip/zip.h>
#include <sys/stat.h>
#include <zlib.h>

#include <ctime>

namespace {
// Host 3 means Unix in the upper byte of "version made by", so readers take the top half of the
// external attributes as a file mode. With zipVersion the value is 768 + 20 = 788.
constexpr unsigned long unixHost = 3UL << 8;
constexpr unsigned long zipVersion = 20;

// Deflates and encrypts here, then stores the result as a raw entry with the encryption flag.
bool addEncrypted(zipFile handle, const std::string& name, const zip_fileinfo& info,
                  const std::vector<unsigned char>& bytes, const std::string& password, unsigned long crc) {
    // Sized for the worst case because deflate is called only once; output that did not fit would
    // end without Z_STREAM_END and fail the entry.
    std::vector<unsigned char> packed(compressBound(static_cast<uLong>(bytes.size())) + 64);
    z_stream stream{};
    // Negative window bits give raw deflate data without the zlib header, the form a zip entry
    // holds.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    stream.next_in = const_cast<Bytef*>(bytes.data());
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = packed.data();
    stream.avail_out = static_cast<uInt>(packed.size());
    const int deflated = deflate(&stream, Z_FINISH);
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    if (deflated != Z_STREAM_END) return false;

    ZipCipher cipher(password);
    // The header goes through the cipher before the data because the keys change with each byte.
    // The CRC's top byte is its check value: 0x1A for 0x1A2B3C4D.
    const auto header = cipher.makeHeader(static_cast<unsigned char>(crc >> 24));
    std::vector<unsigned char> data(header.begin(), header.end());
    data.reserve(header.size() + packed.size());
    for (unsigned char byte : packed) data.push_back(cipher.encrypt(byte));

    constexpr unsigned long encryptedFlag = 1;
    const int opened = zipOpenNewFileInZip4(handle, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                            Z_DEFLATED, Z_BEST_COMPRESSION, 1, -MAX_WBITS, DEF_MEM_LEVEL,
                                            Z_DEFAULT_STRATEGY, nullptr, 0, unixHost | zipVersion, encryptedFlag);
    if (opened != ZIP_OK) return false;
    const bool written = zipWriteInFileInZip(handle, data.data(), static_cast<unsigned>(data.size())) == ZIP_OK;
    // In raw mode minizip sees only packed bytes, so the original size and CRC are supplied here.
    // The close comes first in the condition so that it runs even after a failed write.
    return zipCloseFileInZipRaw64(handle, bytes.size(), crc) == ZIP_OK && written;
}

}  // namespace

ZipWriter::ZipWriter(const std::string& path) : handle_(zipOpen64(path.c_str(), APPEND_STATUS_CREATE)) {}

ZipWriter::~ZipWriter() { close(); }

bool ZipWriter::isOpen() const { return handle_ != nullptr; }

bool ZipWriter::addFile(const std::string& name, const std::vector<unsigned char>& bytes,
                        const std::optional<std::string>& password) {
    // The mode sits in the upper 16 bits: 0x81A4 becomes 0x81A40000.
    return addEntry(name, bytes, password, static_cast<unsigned long>(S_IFREG | 0644) << 16);
}

bool ZipWriter::addFile(const std::string& name, const std::string& text, const std::optional<std::string>& password) {
    return addFile(name, std::vector<unsigned char>(text.begin(), text.end()), password);
}

bool ZipWriter::addDirectory(const std::string& name) {
    // The trailing slash marks a directory entry: "docs" becomes "docs/", while "docs/" stays as
    // it is.
    const std::string folder = !name.empty() && name.back() == '/' ? name : name + "/";
    return addEntry(folder, {}, std::nullopt, static_cast<unsigned long>(S_IFDIR | 0755) << 16 | 0x10);
}

bool ZipWriter::addSymbolicLink(const std::string& name, const std::string& target) {
    return addEntry(name, std::vector<unsigned char>(target.begin(), target.end()), std::nullopt,
                    static_cast<unsigned long>(S_IFLNK | 0777) << 16);
}

bool ZipWriter::addEntry(const std::string& name, const std::vector<unsigned char>& bytes,
                         const std::optional<std::string>& password, unsigned long externalAttributes) {
    if (handle_ == nullptr) return false;
    zip_fileinfo info{};
    // A fixed date keeps generated archives reproducible.
    info.tmz_date.tm_year = 2026;
    // Months count from zero, so this is January.
    info.tmz_date.tm_mon = 0;
    info.tmz_date.tm_mday = 1;
    info.external_fa = externalAttributes;
    const auto crc = crc32(0L, bytes.data(), static_cast<uInt>(bytes.size()));
    if (password) return addEncrypted(handle_, name, info, bytes, *password, crc);
    const int opened = zipOpenNewFileInZip4(handle_, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                            Z_DEFLATED, Z_BEST_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                            Z_DEFAULT_STRATEGY, nullptr, 0, unixHost | zipVersion, 0);
    if (opened != ZIP_OK) return false;
    // An empty file skips the write; opening and closing the entry is enough to record it.
    const bool written =
        bytes.empty() || zipWriteInFileInZip(handle_, bytes.data(), static_cast<unsigned>(bytes.size())) == ZIP_OK;
    return zipCloseFileInZip(handle_) == ZIP_OK && written;
}

bool ZipWriter::close() {
    if (handle_ == nullptr) return true;
    const bool closed = zipClose(handle_, nullptr) == ZIP_OK;
    // Cleared even after a failure, since zipClose has released the handle and the destructor
    // calls close() again.
    handle_ = nullptr;
    return closed;
}
