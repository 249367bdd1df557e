#pragma once
// One HTTP request as the session sends it.

#include "Platform/Foundation/Data.h"

#include <map>
#include <string>

class URLRequest {
public:
    // Values match the platform's numbering: callers store and compare them as integers.
    enum class CachePolicy : int {
        useProtocolCachePolicy = 0,
        reloadIgnoringLocalCacheData = 1,
        reloadIgnoringLocalAndRemoteCacheData = 4,
        returnCacheDataElseLoad = 2,
        returnCacheDataDontLoad = 3,
        reloadRevalidatingCacheData = 5,
    };

    URLRequest() = default;
    explicit URLRequest(std::string url, CachePolicy cachePolicy = CachePolicy::useProtocolCachePolicy,
                        double timeoutInterval = 60.0);

    std::string url;  // absolute address
    std::string httpMethod = "GET";
    Data httpBody;
    // Seconds without any traffic after which the request fails as timed out.
    double timeoutInterval = 60.0;
    // The client keeps no local cache, so every policy loads from the network.
    CachePolicy cachePolicy = CachePolicy::useProtocolCachePolicy;

    // Header names compare case-insensitively, as HTTP says.
    void setValue(const std::string& value, const std::string& field);
    std::string valueForHTTPHeaderField(const std::string& field) const;
    const std::map<std::string, std::string>& allHTTPHeaderFields() const { return headers_; }

private:
    std::map<std::string, std::string> headers_;
};

// Lower-case form of a header name or MIME type.
std::string lowercasedASCII(std::string text);
