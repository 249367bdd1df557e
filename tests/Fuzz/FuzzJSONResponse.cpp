// Response bodies and their content types come from any server.
#include "Platform/Network/JSONResponseSerializer.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t count) {
    // The first byte picks the status and the content type, the rest is the body.
    if (count == 0) return 0;
    static const char* const types[] = {"application/json", "text/json; charset=utf-8", "text/html", ""};
    const int status = (bytes[0] & 0x80) != 0 ? 500 : 200;
    std::map<std::string, std::string> headers;
    if (types[bytes[0] & 3][0] != '\0') headers["content-type"] = types[bytes[0] & 3];
    const HTTPURLResponse response("http://127.0.0.1/catalogue.json", status, headers);
    const Data body(bytes + 1, count - 1);
    nlohmann::json object;
    NSError error;
    if (JSONResponseSerializer::serializer()->responseObject(response, body, object, &error)) (void)object.dump();
    return 0;
}
