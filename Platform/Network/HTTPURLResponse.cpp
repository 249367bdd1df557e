/*
 * Keeps the status and headers of a response and answers questions about them. The constructor
 * lower-cases the header names once, the lookup lower-cases the name it is asked for, and the MIME
 * type and length are read through that lookup. The status texts are static, so an error message
 * can be built from a bare number.
 */
#include "Platform/Network/HTTPURLResponse.h"

#include "Platform/Network/URLRequest.h"

#include <cstdlib>

HTTPURLResponse::HTTPURLResponse(std::string url, int statusCode, std::map<std::string, std::string> headers)
    : url_(std::move(url)), statusCode_(statusCode) {
    // When two names differ only in case, the one later in map order wins: "etag" replaces "ETag".
    for (auto& [name, value] : headers) headers_[lowercasedASCII(name)] = std::move(value);
}

std::string HTTPURLResponse::valueForHTTPHeaderField(const std::string& field) const {
    auto found = headers_.find(lowercasedASCII(field));
    return found == headers_.end() ? std::string() : found->second;
}

std::string HTTPURLResponse::mimeType() const {
    std::string type = valueForHTTPHeaderField("Content-Type");
    // Without a semicolon, find gives npos and substr keeps the whole text. " Text/HTML;
    // charset=utf-8" ends up as "text/html".
    type = type.substr(0, type.find(';'));
    const auto first = type.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    type = type.substr(first, type.find_last_not_of(" \t") - first + 1);
    return lowercasedASCII(type);
}

std::int64_t HTTPURLResponse::expectedContentLength() const {
    const std::string length = valueForHTTPHeaderField("Content-Length");
    if (length.empty()) return -1;
    char* end = nullptr;
    const long long value = std::strtoll(length.c_str(), &end, 10);
    // The number must use up the whole text: "120" gives 120, while "12ab" and "-5" give -1.
    return (end && *end == '\0' && value >= 0) ? value : -1;
}

std::string HTTPURLResponse::failureDescription(int statusCode) {
    return "Request failed: " + localizedStringForStatusCode(statusCode) + " (" + std::to_string(statusCode) + ")";
}

std::string HTTPURLResponse::localizedStringForStatusCode(int statusCode) {
    switch (statusCode) {
        case 400: return "bad request";
        case 401: return "unauthorized";
        case 403: return "forbidden";
        case 404: return "not found";
        case 405: return "method not allowed";
        case 408: return "request timed out";
        case 416: return "requested range not satisfiable";
        case 500: return "internal server error";
        case 502: return "bad gateway";
        case 503: return "service unavailable";
        default: break;
    }
    if (statusCode >= 100 && statusCode < 200) return "informational";
    if (statusCode < 300) return "success";
    if (statusCode < 400) return "redirected";
    if (statusCode < 500) return "client error";
    return "server error";
}
