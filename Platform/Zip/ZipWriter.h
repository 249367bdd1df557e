#pragma once
// Writes zip archives, optionally with traditional zip encryption. Used by the
// catalogue generator and by test fixtures.

#include <memory>
#include <optional>
#include <string>
#include <vector>

class ZipWriter {
public:
    // Creates (or truncates) the archive; check isOpen().
    explicit ZipWriter(const std::string& path);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    bool isOpen() const;
    bool addFile(const std::string& name, const std::vector<unsigned char>& bytes,
                 const std::optional<std::string>& password = std::nullopt);
    bool addFile(const std::string& name, const std::string& text,
                 const std::optional<std::string>& password = std::nullopt);
    bool addDirectory(const std::string& name);
    // A Unix symbolic link entry whose content is the link target.
    bool addSymbolicLink(const std::string& name, const std::string& target);
    // Writes the central directory; the destructor does it too.
    bool close();

private:
    bool addEntry(const std::string& name, const std::vector<unsigned char>& bytes,
                  const std::optional<std::string>& password, unsigned long externalAttributes);
    void* handle_ = nullptr;
};
