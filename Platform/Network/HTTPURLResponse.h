#pragma once
// The final response of a transfer (after redirects): status, headers, MIME type.

#include <cstdint>
#include <map>
#include <string>

class HTTPURLResponse {
public:
    HTTPURLResponse(std::string url, int statusCode, std::map<std::string, std::string> headers);

    const std::string& url() const { return url_; }
    int statusCode() const { return statusCode_; }
    // Header names are stored lower-cased; lookups are case-insensitive.
    const std::map<std::string, std::string>& allHeaderFields() const { return headers_; }
    std::string valueForHTTPHeaderField(const std::string& field) const;
    // The Content-Type without parameters, lower-cased; empty when the server sent none.
    std::string mimeType() const;
    // Content-Length, or -1 when unknown.
    std::int64_t expectedContentLength() const;

    static std::string localizedStringForStatusCode(int statusCode);
    // "Request failed: not found (404)".
    static std::string failureDescription(int statusCode);

private:
    std::string url_;
    int statusCode_;
    std::map<std::string, std::string> headers_;
};
