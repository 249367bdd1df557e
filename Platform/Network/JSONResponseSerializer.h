#pragma once
// Checks a response (2xx status, acceptable content type) and parses its JSON body.

#include "Platform/Foundation/Data.h"
#include "Platform/Network/HTTPURLResponse.h"
#include "Platform/Network/NSError.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <set>
#include <string>

class JSONResponseSerializer {
public:
    static std::shared_ptr<JSONResponseSerializer> serializer();

    // None accepts every content type.
    std::optional<std::set<std::string>> acceptableContentTypes =
        std::set<std::string>{"application/json", "text/json", "text/javascript"};

    // False, with the reason in *error, when the status is not 2xx or a non-empty body has
    // a content type outside the acceptable ones.
    bool validateResponse(const HTTPURLResponse& response, const Data& body, NSError* error) const;
    // Validates, then parses; an empty body gives null. False, with *error, on any failure.
    bool responseObject(const HTTPURLResponse& response, const Data& body, nlohmann::json& object,
                        NSError* error) const;
};
