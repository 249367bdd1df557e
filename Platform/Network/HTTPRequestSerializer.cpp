/*
 * Builds a request from a method, an address and JSON parameters. The address and the parameters'
 * type are checked first, so a refusal leaves nothing half built. The request then takes the
 * serializer's settings and headers, and the parameters are flattened into one query string. The
 * method decides whether that string joins the URL or becomes the body; an empty string leaves
 * both alone.
 */
#include "Platform/Network/HTTPRequestSerializer.h"

#include "Platform/Foundation/URL.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <vector>

namespace {

// Works on bytes, not characters: in the default C locale a two-byte UTF-8 "é" becomes "%C3%A9". A
// space becomes "%20", not "+".
std::string percentEncoded(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string encoded;
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 0x0F];
        }
    }
    return encoded;
}

// Strings are taken out directly because dump() would put quotes around them; numbers keep their
// JSON text.
std::string scalarText(const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
    return value.dump();
}

// The key travels down unescaped and is encoded once, at the leaf, so its brackets are encoded
// too: {"c":{"d":2}} passes "c", then "c[d]", and ends as "c%5Bd%5D=2". A null adds the key
// without "=", and an empty array or object adds nothing.
void appendPairs(const std::string& key, const nlohmann::json& value, std::vector<std::string>& pairs) {
    if (value.is_object()) {
        for (const auto& [name, item] : value.items()) appendPairs(key.empty() ? name : key + "[" + name + "]", item, pairs);
    } else if (value.is_array()) {
        for (const auto& item : value) appendPairs(key + "[]", item, pairs);
    } else if (value.is_null()) {
        pairs.push_back(percentEncoded(key));
    } else {
        pairs.push_back(percentEncoded(key) + "=" + percentEncoded(scalarText(value)));
    }
}

NSError serializationError(long code, const std::string& description) {
    return NSError(NSURLErrorDomain, code, description);
}

}  // namespace

std::string queryStringFromParameters(const nlohmann::json& parameters) {
    std::vector<std::string> pairs;
    if (parameters.is_object()) appendPairs("", parameters, pairs);
    std::string query;
    for (const auto& pair : pairs) query += (query.empty() ? "" : "&") + pair;
    return query;
}

std::shared_ptr<HTTPRequestSerializer> HTTPRequestSerializer::serializer() {
    return std::make_shared<HTTPRequestSerializer>();
}

std::optional<URLRequest> HTTPRequestSerializer::requestWithMethod(const std::string& method,
                                                                   const std::string& URLString,
                                                                   const nlohmann::json& parameters,
                                                                   NSError* error) const {
    const auto address = URL::string(URLString);
    if (!address || (address->scheme() != "http" && address->scheme() != "https")) {
        if (error) *error = serializationError(NSURLErrorBadURL, "not an http address: " + URLString);
        return std::nullopt;
    }
    if (!parameters.is_null() && !parameters.is_object()) {
        if (error) *error = serializationError(NSURLErrorUnknown, "the parameters must be a dictionary");
        return std::nullopt;
    }
    URLRequest request(URLString, cachePolicy, timeoutInterval);
    request.httpMethod = method;
    // Copied before the body is set, so the Content-Type test below sees a type configured here
    // and keeps it.
    for (const auto& [field, value] : headers_) request.setValue(value, field);

    const std::string query = queryStringFromParameters(parameters);
    if (query.empty()) return request;
    // The lookup is case-sensitive: with the default set, "get" would put its parameters in the
    // body.
    if (HTTPMethodsEncodingParametersInURI.count(method)) {
        // The fragment stays last.
        const auto hash = request.url.find('#');
        std::string head = request.url.substr(0, hash);
        const std::string fragment = hash == std::string::npos ? "" : request.url.substr(hash);
        // Only the part before the fragment is searched for "?". With query "a=2", "/p?x=1#top"
        // becomes "/p?x=1&a=2#top".
        head += (head.find('?') == std::string::npos ? "?" : "&") + query;
        request.url = head + fragment;
    } else {
        if (request.valueForHTTPHeaderField("Content-Type").empty()) {
            request.setValue("application/x-www-form-urlencoded", "Content-Type");
        }
        request.httpBody = Data::fromString(query);
    }
    return request;
}
