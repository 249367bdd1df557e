/*
 * Turns a response and its body into a JSON value or an error. responseObject first has
 * validateResponse check the status and the content type, then lets a blank body through as null,
 * and only then parses. One helper builds the errors and attaches the response and the body, so a
 * caller can still read what the server sent.
 */
#include "Platform/Network/JSONResponseSerializer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <memory>

namespace {

NSError failure(long code, const std::string& description, const HTTPURLResponse& response, const Data& body) {
    NSError error(URLResponseSerializationErrorDomain, code, description);
    // Stored as a shared_ptr to a copy, which is the type an any_cast must name. The body goes in
    // as plain Data, the type dataForKey looks for.
    error.userInfo[URLResponseSerializationErrorResponseKey] = std::make_shared<HTTPURLResponse>(response);
    error.userInfo[URLResponseSerializationErrorDataKey] = body;
    return error;
}

bool isBlank(const Data& body) {
    return std::all_of(body.bytes().begin(), body.bytes().end(), [](unsigned char c) { return std::isspace(c); });
}

}  // namespace

std::shared_ptr<JSONResponseSerializer> JSONResponseSerializer::serializer() {
    return std::make_shared<JSONResponseSerializer>();
}

bool JSONResponseSerializer::validateResponse(const HTTPURLResponse& response, const Data& body,
                                              NSError* error) const {
    const int status = response.statusCode();
    if (status < 200 || status > 299) {
        if (error) {
            *error = failure(NSURLErrorBadServerResponse, HTTPURLResponse::failureDescription(status), response, body);
        }
        return false;
    }
    const std::string type = response.mimeType();
    // An empty body skips this check, so a 204 without a content type passes. A body of spaces is
    // not empty and is still checked.
    if (!body.empty() && acceptableContentTypes && !acceptableContentTypes->count(type)) {
        if (error) {
            *error = failure(NSURLErrorCannotDecodeContentData,
                             "Request failed: unacceptable content-type: " + (type.empty() ? "none" : type), response,
                             body);
        }
        return false;
    }
    return true;
}

bool JSONResponseSerializer::responseObject(const HTTPURLResponse& response, const Data& body, nlohmann::json& object,
                                            NSError* error) const {
    // On this path object keeps its former value; a parse failure below sets it to null.
    if (!validateResponse(response, body, error)) return false;
    if (isBlank(body)) {
        object = nullptr;
        return true;
    }
    // The last argument turns exceptions off, so bad input comes back as a discarded value.
    object = nlohmann::json::parse(body.bytes().begin(), body.bytes().end(), nullptr, false);
    if (object.is_discarded()) {
        object = nullptr;
        if (error) *error = failure(NSURLErrorCannotParseResponse, "the response is not valid JSON", response, body);
        return false;
    }
    return true;
}
