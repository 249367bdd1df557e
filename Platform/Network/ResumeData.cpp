/*
 * Converts the state of an interrupted download to JSON text and back. encoded writes all the
 * fields together with a format marker, and decode checks the marker, then the type and range of
 * the members, before it returns a value. One unfit member refuses the whole.
 */
#include "Platform/Network/ResumeData.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>

namespace {
// decode accepts exactly this number, so changing it makes bytes stored earlier undecodable.
constexpr int kFormatVersion = 1;
constexpr const char* kFormatKey = "brellumResumeData";
}  // namespace

Data ResumeData::encoded() const {
    const nlohmann::json blob = {
        {kFormatKey, kFormatVersion},   {"url", url},
        {"partialFile", partialFile},   {"offset", offset},
        {"totalLength", totalLength},   {"etag", etag},
        {"lastModified", lastModified}, {"timeoutInterval", timeoutInterval},
    };
    const std::string text = blob.dump();
    return Data::fromString(text);
}

std::optional<ResumeData> ResumeData::decode(const Data& bytes) {
    const auto blob = nlohmann::json::parse(bytes.bytes().begin(), bytes.bytes().end(), nullptr, false);
    // A failed parse gives a discarded value, which is no object and ends here too.
    if (!blob.is_object()) return std::nullopt;
    // Each member is read only when it has the expected type: a float read as an integer
    // (or the other way round) is no resume data of ours.
    auto member = [&](const char* key) -> const nlohmann::json* {
        const auto found = blob.find(key);
        return found == blob.end() ? nullptr : &*found;
    };
    // An outer none means refusal. A missing optional member gives an empty string, so only a
    // wrong type refuses it.
    auto text = [&](const char* key, bool required) -> std::optional<std::string> {
        const auto* value = member(key);
        if (!value) return required ? std::nullopt : std::optional<std::string>(std::string());
        return value->is_string() ? std::optional<std::string>(value->get<std::string>()) : std::nullopt;
    };
    const auto* format = member(kFormatKey);
    const auto* offset = member("offset");
    const auto* timeout = member("timeoutInterval");
    const auto* total = member("totalLength");
    if (!format || !format->is_number_integer() || format->get<std::int64_t>() != kFormatVersion) return std::nullopt;
    if (!offset || !offset->is_number_integer() || (timeout && !timeout->is_number())) return std::nullopt;
    // Older resume data has no total: it decodes, and the download then starts from zero.
    if (total &&
        (!total->is_number_integer() || (total->is_number_unsigned() && total->get<std::uint64_t>() > INT64_MAX)))
        return std::nullopt;
    const auto url = text("url", true), partialFile = text("partialFile", true);
    const auto etag = text("etag", false), lastModified = text("lastModified", false);
    if (!url || !partialFile || !etag || !lastModified) return std::nullopt;
    ResumeData data;
    data.url = *url;
    data.partialFile = *partialFile;
    // An unsigned number above INT64_MAX does not fit the field; it becomes -1, which the range
    // check below refuses.
    data.offset = offset->is_number_unsigned() && offset->get<std::uint64_t>() > INT64_MAX ? -1 : offset->get<std::int64_t>();
    // A missing or negative total means unknown: -7 becomes -1, 500 stays 500.
    data.totalLength = total ? std::max<std::int64_t>(total->get<std::int64_t>(), -1) : -1;
    data.etag = *etag;
    data.lastModified = *lastModified;
    data.timeoutInterval = timeout ? timeout->get<double>() : 60.0;
    // Written as a negated comparison, the timeout test also refuses NaN, which a test for <= 0
    // would let through.
    if (data.url.empty() || data.offset < 0 || !(data.timeoutInterval > 0)) return std::nullopt;
    return data;
}
