/*
 * Reads one JSON document and picks nodes out of it by path. A reference holds only its path
 * components; each observeSingleEvent fetches the whole document again, converts it to
 * property-list values, walks down to the node and hands it over in a snapshot. Nothing is cached
 * between reads, and snapshots own their values, so they outlive the parsed document.
 */
#include "Platform/Cloud/Database.h"

#include "Platform/Cloud/CloudFetch.h"
#include "Platform/Cloud/CloudServices.h"

#include <nlohmann/json.hpp>

namespace {

const std::string folderToken = "{documentFolder}";

std::string substituted(std::string text, const std::string& folder) {
    if (folder.empty()) return text;
    // The search resumes behind the inserted folder, so a folder path that itself contains the
    // token is not expanded again, which would never end.
    for (auto at = text.find(folderToken); at != std::string::npos; at = text.find(folderToken, at + folder.size()))
        text.replace(at, folderToken.size(), folder);
    return text;
}

// Recurses through arrays and objects and leaves out elements without a value. Later array
// elements move up: [10, null, 20] becomes [10, 20], and 20 is then found at index 1.
std::optional<PropertyList::Value> convert(const nlohmann::json& json, const std::string& folder) {
    switch (json.type()) {
        case nlohmann::json::value_t::boolean: return PropertyList::Value(json.get<bool>());
        case nlohmann::json::value_t::number_integer: return PropertyList::Value(json.get<std::int64_t>());
        case nlohmann::json::value_t::number_unsigned:
            // The parser reports non-negative integers as unsigned, so a plain 5 comes through
            // here and is stored signed. Values above INT64_MAX would turn negative in the cast
            // and become doubles instead, at the price of their last digits.
            if (json.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) return PropertyList::Value(json.get<double>());
            return PropertyList::Value(static_cast<std::int64_t>(json.get<std::uint64_t>()));
        case nlohmann::json::value_t::number_float: return PropertyList::Value(json.get<double>());
        case nlohmann::json::value_t::string: return PropertyList::Value(substituted(json.get<std::string>(), folder));
        case nlohmann::json::value_t::array: {
            PropertyList::Array array;
            for (const auto& item : json)
                if (auto value = convert(item, folder)) array.push_back(std::move(*value));
            return PropertyList::Value(std::move(array));
        }
        case nlohmann::json::value_t::object: {
            PropertyList::Dictionary dictionary;
            for (auto it = json.begin(); it != json.end(); ++it)
                if (auto value = convert(it.value(), folder)) dictionary.emplace(it.key(), std::move(*value));
            return PropertyList::Value(std::move(dictionary));
        }
        default: return std::nullopt;  // null, binary, discarded
    }
}

std::vector<std::string> splitPath(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        // Empty components are dropped: "/a//b/" gives "a" and "b", and "/" gives none.
        if (slash > start) parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

}  // namespace

std::optional<PropertyList::Value> parseDatabaseDocument(const std::string& json, const std::string& documentFolder) {
    // The false turns parse exceptions off; malformed text yields a discarded value, tested next.
    nlohmann::json parsed = nlohmann::json::parse(json, nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return convert(parsed, documentFolder);
}

std::optional<PropertyList::Value> databaseValueAt(const PropertyList::Value& document,
                                                   const std::vector<std::string>& path) {
    // Walks by pointer into the document, so only the node finally reached is copied. An empty
    // path returns the whole document.
    const PropertyList::Value* node = &document;
    for (const std::string& part : path) {
        if (const auto* dictionary = node->dictionary()) {
            auto found = dictionary->find(part);
            if (found == dictionary->end()) return std::nullopt;
            node = &found->second;
        } else if (const auto* array = node->array()) {
            char* end = nullptr;
            const unsigned long index = std::strtoul(part.c_str(), &end, 10);
            // The whole component must be a number: "1x" stops before its end and is refused. The
            // empty text needs its own test because it would parse as 0. "-1" wraps to a huge
            // index and fails the range test.
            if (part.empty() || *end != '\0' || index >= array->size()) return std::nullopt;
            node = &(*array)[index];
        } else {
            return std::nullopt;
        }
    }
    return *node;
}

DataSnapshot::DataSnapshot(std::string key, std::optional<PropertyList::Value> value)
    : key_(std::move(key)), value_(std::move(value)) {}

// Plain values and absent nodes have no children. Each call builds new snapshots with copies of
// the values, and childrenCount pays the same cost.
std::vector<DataSnapshot> DataSnapshot::children() const {
    std::vector<DataSnapshot> result;
    if (!value_) return result;
    if (const auto* dictionary = value_->dictionary())
        for (const auto& [key, value] : *dictionary) result.emplace_back(key, value);
    if (const auto* array = value_->array())
        for (std::size_t i = 0; i < array->size(); ++i) result.emplace_back(std::to_string(i), (*array)[i]);
    return result;
}

std::size_t DataSnapshot::childrenCount() const { return children().size(); }

DatabaseReference::DatabaseReference(std::vector<std::string> path) : path_(std::move(path)) {}

// Leaves this reference as it is and returns a longer one; a path without components names the
// same node.
std::shared_ptr<DatabaseReference> DatabaseReference::child(const std::string& path) const {
    std::vector<std::string> full = path_;
    for (auto& part : splitPath(path)) full.push_back(std::move(part));
    return std::make_shared<DatabaseReference>(std::move(full));
}

std::string DatabaseReference::key() const { return path_.empty() ? std::string() : path_.back(); }

std::string DatabaseReference::path() const {
    std::string text;
    for (const auto& part : path_) text += "/" + part;
    return text.empty() ? "/" : text;
}

void DatabaseReference::observeSingleEvent(DataEventType, Snapshot with, Cancel withCancel) const {
    const CloudOptions options = CloudServices::options();
    auto fail = [withCancel](const std::string& reason) {
        if (withCancel) withCancel(DatabaseError{reason});
    };
    if (!options.databaseURL) return fail("no database address is configured");
    const URL address = *options.databaseURL;
    // Decoded, because the texts that use it are percent-encoded by their readers.
    const std::string folder = address.isFileURL() ? "file://" + address.deletingLastPathComponent().path() : "";
    // The completion may run after this reference is gone, so it captures a copy of the path
    // instead of the object.
    std::vector<std::string> path = path_;
    fetchDocument(address, [with, fail, folder, path](std::optional<Data> body, std::string error) {
        if (!body) return fail(error);
        auto document = parseDatabaseDocument(body->toString(), folder);
        if (!document) return fail("the database document is not JSON");
        // A node that is not in the document is no failure: the caller gets a snapshot whose
        // exists() is false, and withCancel stays silent.
        if (with) with(DataSnapshot(path.empty() ? std::string() : path.back(), databaseValueAt(*document, path)));
    });
}

Database& Database::database() {
    static Database instance;
    // Runs at every call, not only when the instance is made, so a reset of the services is
    // noticed here too.
    CloudServices::options();  // stops when the services were not configured
    return instance;
}

std::shared_ptr<DatabaseReference> Database::reference() const { return std::make_shared<DatabaseReference>(std::vector<std::string>{}); }
