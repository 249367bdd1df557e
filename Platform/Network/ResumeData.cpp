#include "Platform/Network/ResumeData.h"

#include <nlohmann/json.hpp>

namespace {
constexpr int kFormatVersion = 1;
constexpr const char* kFormatKey = "brellumResumeData";
}  // namespace

Data ResumeData::encoded() const {
    const nlohmann::json blob = {
        {kFormatKey, kFormatVersion}, {"url", url},   {"partialFile", partialFile},
        {"offset", offset},           {"etag", etag}, {"lastModified", lastModified},
        {"timeoutInterval", timeoutInterval},
    };
    const std::string text = blob.dump();
    return Data::fromString(text);
}

std::optional<ResumeData> ResumeData::decode(const Data& bytes) {
    const auto blob = nlohmann::json::parse(bytes.bytes().begin(), bytes.bytes().end(), nullptr, false);
    if (!blob.is_object() || blob.value(kFormatKey, 0) != kFormatVersion) return std::nullopt;
    try {
        ResumeData data;
        data.url = blob.at("url").get<std::string>();
        data.partialFile = blob.at("partialFile").get<std::string>();
        data.offset = blob.at("offset").get<std::int64_t>();
        data.etag = blob.value("etag", std::string());
        data.lastModified = blob.value("lastModified", std::string());
        data.timeoutInterval = blob.value("timeoutInterval", 60.0);
        if (data.url.empty() || data.offset < 0 || !(data.timeoutInterval > 0)) return std::nullopt;
        return data;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}
