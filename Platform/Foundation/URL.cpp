#include "Platform/Foundation/URL.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

namespace {

bool isUnreserved(unsigned char c) { return std::isalnum(c) || std::strchr("-._~", c) != nullptr; }
bool isSubDelimiter(unsigned char c) { return c != 0 && std::strchr("!$&'()*+,;=", c) != nullptr; }
bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

bool isAllowed(unsigned char c, URLAllowedCharacters set) {
    // Bytes of multi-byte UTF-8 characters are refused before isalnum sees them, as its answer for
    // them depends on the locale.
    if (c >= 0x80) return false;
    if (isUnreserved(c) || isSubDelimiter(c)) return true;
    switch (set) {
        case URLAllowedCharacters::urlQueryAllowed:
        case URLAllowedCharacters::urlFragmentAllowed:
            return c == ':' || c == '@' || c == '/' || c == '?';
        case URLAllowedCharacters::urlPathAllowed:
            // "?" is left out here because it would end the path: "a?b" has to become "a%3Fb". In
            // a query or fragment it is ordinary text.
            return c == ':' || c == '@' || c == '/';
        case URLAllowedCharacters::urlHostAllowed:
            return c == ':' || c == '[' || c == ']';
    }
    return false;
}

// Characters that may appear in an address as written (escapes checked separately).
bool isAddressCharacter(unsigned char c) {
    return c < 0x80 && (isUnreserved(c) || isSubDelimiter(c) || std::strchr(":/?#[]@%", c) != nullptr);
}

bool isValidScheme(const std::string& scheme) {
    if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme[0]))) return false;
    return std::all_of(scheme.begin(), scheme.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

std::string addingPercentEncoding(const std::string& text, URLAllowedCharacters allowed) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (isAllowed(c, allowed)) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            // Works byte by byte, so a space (0x20) becomes "%20" and a two-byte character such as
            // C3 A9 becomes "%C3%A9".
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 0x0F]);
        }
    }
    return out;
}

std::optional<std::string> removingPercentEncoding(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // Two hex digits must follow the "%". In "%41" the last index is 2 and the size 3, so it
        // passes and yields "A"; "%4" is refused. The decoded bytes are not checked to be UTF-8.
        if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) return std::nullopt;
        out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

std::optional<URL> URL::string(const std::string& text) {
    if (text.empty()) return std::nullopt;
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (!isAddressCharacter(c)) return std::nullopt;
        if (c == '%' && (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2]))) return std::nullopt;
    }
    URL url;
    url.text_ = text;
    std::string rest = text;
    std::size_t colon = rest.find(':');
    std::size_t firstDelimiter = rest.find_first_of("/?#");
    // A colon ends a scheme only when it comes before the first "/", "?" or "#". So "mailto:x" has
    // a scheme, "a/b:c" is a relative path, and "1a:b" is refused because a scheme must start with
    // a letter.
    if (colon != std::string::npos && (firstDelimiter == std::string::npos || colon < firstDelimiter)) {
        std::string scheme = rest.substr(0, colon);
        if (!isValidScheme(scheme)) return std::nullopt;
        std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        url.scheme_ = scheme;
        rest = rest.substr(colon + 1);
    }
    if (std::size_t hash = rest.find('#'); hash != std::string::npos) {
        url.fragment_ = rest.substr(hash + 1);
        rest.resize(hash);
    }
    if (std::size_t question = rest.find('?'); question != std::string::npos) {
        // An empty query is kept apart from an absent one, so that assemble() can write the bare
        // "?" of "p?" back.
        url.query_ = rest.substr(question + 1);
        rest.resize(question);
    }
    if (rest.compare(0, 2, "//") == 0) {
        std::size_t slash = rest.find('/', 2);
        url.authority_ = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
        rest = slash == std::string::npos ? std::string() : rest.substr(slash);
    }
    url.encodedPath_ = rest;
    return url;
}

URL URL::fileURL(const std::string& path, bool isDirectory) {
    std::string absolute = path;
    // A relative path is fixed to the working directory of this moment; later changes of directory
    // do not affect the URL.
    if (absolute.empty() || absolute[0] != '/') absolute = (std::filesystem::current_path() / path).string();
    if (isDirectory && absolute.back() != '/') absolute.push_back('/');
    URL url;
    url.scheme_ = "file";
    url.authority_ = "";
    url.encodedPath_ = addingPercentEncoding(absolute, URLAllowedCharacters::urlPathAllowed);
    return assemble(url, url.encodedPath_);
}

URL URL::assemble(const URL& base, const std::string& encodedPath) {
    URL url = base;
    url.encodedPath_ = encodedPath;
    url.text_.clear();
    if (!url.scheme_.empty()) url.text_ += url.scheme_ + ":";
    if (url.authority_) url.text_ += "//" + *url.authority_;
    url.text_ += encodedPath;
    if (url.query_) url.text_ += "?" + *url.query_;
    if (url.fragment_) url.text_ += "#" + *url.fragment_;
    return url;
}

std::optional<std::string> URL::host() const {
    if (!authority_ || authority_->empty()) return std::nullopt;
    std::string host = *authority_;
    // User information before the last "@" is not part of the host.
    if (std::size_t at = host.rfind('@'); at != std::string::npos) host = host.substr(at + 1);
    // An IPv6 address has colons of its own, so brackets are handled before the port is cut off:
    // "[::1]:8080" gives "::1".
    if (!host.empty() && host[0] == '[') {
        std::size_t close = host.find(']');
        return host.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    }
    if (std::size_t colon = host.find(':'); colon != std::string::npos) host.resize(colon);
    return removingPercentEncoding(host).value_or(host);
}

std::optional<int> URL::port() const {
    if (!authority_) return std::nullopt;
    std::size_t close = authority_->rfind(']');
    std::size_t colon = authority_->rfind(':');
    // A colon before the closing bracket belongs to an IPv6 address, so "[::1]" has no port while
    // "[::1]:8080" has 8080.
    if (colon == std::string::npos || (close != std::string::npos && colon < close)) return std::nullopt;
    std::string digits = authority_->substr(colon + 1);
    // At most five digits are let through, which stoi can hold in an int without throwing.
    if (digits.empty() || digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) {
        return std::nullopt;
    }
    return std::stoi(digits);
}

std::string URL::path() const {
    std::string decoded = removingPercentEncoding(encodedPath_).value_or(encodedPath_);
    return withoutTrailingSlash(decoded);
}

std::optional<std::string> URL::query() const { return query_; }

std::optional<std::string> URL::fragment() const { return fragment_; }

// Looks at the encoded path because path() has already dropped the trailing slash.
bool URL::hasDirectoryPath() const { return !encodedPath_.empty() && encodedPath_.back() == '/'; }

std::vector<std::string> URL::pathComponents() const {
    std::vector<std::string> components;
    std::string decoded = path();
    // The root counts as a component, and empty parts are skipped: "/a//b/" gives "/", "a" and
    // "b".
    if (!decoded.empty() && decoded[0] == '/') components.push_back("/");
    std::size_t start = 0;
    // The start may equal the size, as it does for "/" after its only slash; substr accepts that
    // position and returns an empty part.
    while (start <= decoded.size()) {
        std::size_t slash = decoded.find('/', start);
        std::string part = decoded.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!part.empty()) components.push_back(part);
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return components;
}

std::string URL::lastPathComponent() const {
    auto components = pathComponents();
    return components.empty() ? std::string() : components.back();
}

std::string URL::pathExtension() const {
    std::string last = lastPathComponent();
    std::size_t dot = last.rfind('.');
    // A leading or final dot makes no extension: ".profile" and "a." have none, while "a.tar.gz"
    // has "gz".
    if (dot == std::string::npos || dot == 0 || dot + 1 == last.size()) return std::string();
    return last.substr(dot + 1);
}

URL URL::appendingPathComponent(const std::string& component, bool isDirectory) const {
    std::string path = encodedPath_;
    if (path.empty() ? authority_.has_value() : path.back() != '/') path.push_back('/');
    std::string added = component;
    while (!added.empty() && added[0] == '/') added.erase(0, 1);
    // Slashes inside the component are not escaped, so "a/b" adds two levels.
    path += addingPercentEncoding(added, URLAllowedCharacters::urlPathAllowed);
    if (isDirectory && path.back() != '/') path.push_back('/');
    return assemble(*this, path);
}

URL URL::appendingPathExtension(const std::string& extension) const {
    if (extension.empty()) return *this;
    bool directory = hasDirectoryPath();
    // The slash of a directory comes off so that the extension lands on the name, and is put back
    // afterwards: "/a/" with "txt" becomes "/a.txt/".
    std::string path = withoutTrailingSlash(encodedPath_);
    if (path.empty() || path == "/") return *this;
    path += "." + addingPercentEncoding(extension, URLAllowedCharacters::urlPathAllowed);
    if (directory) path.push_back('/');
    return assemble(*this, path);
}

URL URL::deletingLastPathComponent() const {
    std::string path = withoutTrailingSlash(encodedPath_);
    if (path.empty() || path == "/") return *this;
    std::size_t slash = path.rfind('/');
    // The slash before the removed name stays, so the result is a directory: "/a/b" gives "/a/"
    // and "/a" gives "/". A lone relative "a" gives "./", not an empty path.
    path = slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
    return assemble(*this, path);
}

URL URL::deletingPathExtension() const {
    std::string extension = pathExtension();
    if (extension.empty()) return *this;
    bool directory = hasDirectoryPath();
    std::string path = withoutTrailingSlash(encodedPath_);
    path.resize(path.rfind('.'));
    if (directory) path.push_back('/');
    return assemble(*this, path);
}
