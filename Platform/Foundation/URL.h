#pragma once
// Addresses: parsing, components, path manipulation and percent-encoding.

#include <optional>
#include <string>
#include <vector>

class URL {
public:
    // Absent when the text is not a valid address (empty, spaces, bad escapes, bad scheme).
    static std::optional<URL> string(const std::string& text);
    // A file address for an absolute or relative path.
    static URL fileURL(const std::string& path, bool isDirectory = false);

    const std::string& absoluteString() const { return text_; }
    std::string scheme() const { return scheme_; }
    std::optional<std::string> host() const;
    std::optional<int> port() const;
    // The path with its escapes decoded, without a trailing slash (except the root).
    std::string path() const;
    std::optional<std::string> query() const;
    std::optional<std::string> fragment() const;
    bool isFileURL() const { return scheme_ == "file"; }
    bool hasDirectoryPath() const;

    std::vector<std::string> pathComponents() const;
    std::string lastPathComponent() const;
    std::string pathExtension() const;

    URL appendingPathComponent(const std::string& component, bool isDirectory = false) const;
    URL appendingPathExtension(const std::string& extension) const;
    URL deletingLastPathComponent() const;
    URL deletingPathExtension() const;

    bool operator==(const URL& other) const { return text_ == other.text_; }
    bool operator!=(const URL& other) const { return text_ != other.text_; }
    bool operator<(const URL& other) const { return text_ < other.text_; }

private:
    URL() = default;
    static URL assemble(const URL& base, const std::string& encodedPath);

    std::string text_;
    std::string scheme_;
    std::optional<std::string> authority_;
    std::string encodedPath_;
    std::optional<std::string> query_;
    std::optional<std::string> fragment_;
};

// The character sets of the platform's percent-encoding.
enum class URLAllowedCharacters { urlQueryAllowed, urlPathAllowed, urlHostAllowed, urlFragmentAllowed };

// Escapes every byte outside the set as %XX (upper-case hex); an existing "%" is escaped too.
std::string addingPercentEncoding(const std::string& text, URLAllowedCharacters allowed);
// Absent when an escape is malformed.
std::optional<std::string> removingPercentEncoding(const std::string& text);
