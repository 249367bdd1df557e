/*
 * Turns JSON text into the input and output lists of a model. Malformed JSON, a feature that is
 * not an object, or an empty list on either side throws MLModelError, while a missing or wrongly
 * typed member inside a feature falls back to a default.
 */
#include "Platform/CoreML/MLModelDescriptionReader.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <type_traits>

namespace {

// A member of the expected type, else the fallback: a wrongly typed member reads as absent.
template <typename T>
T member(const nlohmann::json& entry, const char* key, T fallback) {
    const auto found = entry.find(key);
    if (found == entry.end()) return fallback;
    if constexpr (std::is_same_v<T, std::string>) {
        return found->is_string() ? found->template get<std::string>() : fallback;
    } else {
        if (!found->is_number_integer()) return fallback;
        const auto value = found->template get<std::int64_t>();
        // Checked in 64 bits before narrowing: a width of 3000000000 exceeds the largest int and
        // reads as absent instead of wrapping negative.
        if (value < 0 || value > static_cast<std::int64_t>(std::numeric_limits<T>::max())) return fallback;
        return static_cast<T>(value);
    }
}

std::vector<MLFeatureDescription> features(const nlohmann::json& description, const char* key) {
    std::vector<MLFeatureDescription> list;
    const auto found = description.find(key);
    // An absent list comes back empty here, and readModelDescription rejects it.
    if (found == description.end() || !found->is_array()) return list;
    for (const auto& entry : *found) {
        if (!entry.is_object()) throw MLModelError(std::string("Unreadable feature in ") + key);
        MLFeatureDescription feature;
        feature.name = member<std::string>(entry, "name", "");
        // A type other than exactly "image", or none, makes a multi-array.
        feature.isImage = member<std::string>(entry, "type", "") == "image";
        feature.pixelsWide = member<int>(entry, "width", 0);
        feature.pixelsHigh = member<int>(entry, "height", 0);
        feature.pixelFormat = member<OSType>(entry, "pixelFormat", kCVPixelFormatType_32ARGB);
        list.push_back(feature);
    }
    return list;
}

}  // namespace

MLModelDescription readModelDescription(const std::string& text) {
    // With exceptions switched off, a syntax error gives a discarded value, which is tested next.
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) throw MLModelError("Unreadable model description");
    MLModelDescription description{features(json, "inputs"), features(json, "outputs")};
    if (description.inputs.empty() || description.outputs.empty())
        throw MLModelError("A model needs inputs and outputs");
    return description;
}
