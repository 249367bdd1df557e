/*
 * Stores header fields under the spelling the caller gave and matches them by lower-casing both
 * names on every comparison. Setting a field removes its old spelling first, so lookup has at most
 * one match to find.
 */
#include "Platform/Network/URLRequest.h"

#include <algorithm>
#include <cctype>

std::string lowercasedASCII(std::string text) {
    // std::tolower is undefined for negative values, hence the unsigned char parameter.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

URLRequest::URLRequest(std::string url, CachePolicy cachePolicy, double timeoutInterval)
    : url(std::move(url)), timeoutInterval(timeoutInterval), cachePolicy(cachePolicy) {}

void URLRequest::setValue(const std::string& value, const std::string& field) {
    // Keep the caller's spelling but replace any earlier field of the same name.
    for (auto it = headers_.begin(); it != headers_.end(); ++it) {
        if (lowercasedASCII(it->first) == lowercasedASCII(field)) {
            headers_.erase(it);
            // The erase invalidates the iterator, so the loop must end here.
            break;
        }
    }
    headers_[field] = value;
}

std::string URLRequest::valueForHTTPHeaderField(const std::string& field) const {
    const std::string wanted = lowercasedASCII(field);
    for (const auto& [name, value] : headers_) {
        if (lowercasedASCII(name) == wanted) return value;
    }
    return {};
}
