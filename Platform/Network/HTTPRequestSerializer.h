#pragma once
// Turns a method, an address and parameters into a request: parameters go into the
// query for GET, HEAD and DELETE, and into a form-encoded body for the other methods.

#include "Platform/Network/NSError.h"
#include "Platform/Network/URLRequest.h"

#include <nlohmann/json_fwd.hpp>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

class HTTPRequestSerializer {
public:
    static std::shared_ptr<HTTPRequestSerializer> serializer();

    double timeoutInterval = 60.0;
    URLRequest::CachePolicy cachePolicy = URLRequest::CachePolicy::useProtocolCachePolicy;
    std::set<std::string> HTTPMethodsEncodingParametersInURI{"GET", "HEAD", "DELETE"};

    // Headers every request of this serializer carries.
    void setValue(const std::string& value, const std::string& field) { headers_[field] = value; }
    const std::map<std::string, std::string>& HTTPRequestHeaders() const { return headers_; }

    // Absent, with the reason in *error, when the address is not an http or https address
    // or the parameters are neither null nor a dictionary.
    std::optional<URLRequest> requestWithMethod(const std::string& method, const std::string& URLString,
                                                const nlohmann::json& parameters, NSError* error) const;

private:
    std::map<std::string, std::string> headers_;
};

// "a=1&b%5B%5D=x&b%5B%5D=y&c%5Bd%5D=2": nested arrays and dictionaries in bracket form,
// keys in sorted order, everything but unreserved characters percent-encoded.
std::string queryStringFromParameters(const nlohmann::json& parameters);
