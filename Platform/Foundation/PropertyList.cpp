/*
 * Converts between property-list bytes and the Value tree through libplist. Reading checks the
 * size, scans the raw bytes for NUL characters, lets libplist parse, then copies the nodes
 * recursively into Values before freeing them. Writing builds a node tree from the Values and
 * prints it as XML. Two switches, in fromNode and toNode, map the kinds, so a new kind needs a
 * case in both. A failed read gives an absent value with a reason, not a partial tree.
 */
#include "Platform/Foundation/PropertyList.h"

#include <plist/plist.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace {

// Property-list dates count from 2001-01-01 UTC.
constexpr double kReferenceDateSince1970 = 978307200.0;
// Deeper trees are refused rather than risking the stack.
constexpr int kMaxDepth = 256;

// Frees a root together with its whole tree. Child nodes met during a walk are borrowed and must
// not get an owner of their own.
struct PlistDeleter {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

// For buffers that libplist allocates and hands over, such as dictionary keys and data bytes.
struct MallocDeleter {
    void operator()(char* text) const { std::free(text); }
};
using MallocString = std::unique_ptr<char, MallocDeleter>;

void report(std::string* error, const std::string& message) {
    if (error != nullptr) *error = message;
}

std::optional<PropertyList::Value> fromNode(plist_t node, int depth);

// libplist asserts (and so aborts the process) on a dictionary key holding a NUL character.
// Such lists are refused before parsing: a binary list is checked object by object, an XML
// one for a raw NUL or a character reference to it.
std::uint64_t bigEndian(const std::uint8_t* bytes, std::size_t size) {
    std::uint64_t value = 0;
    // Each step moves the earlier bytes up: 01 2C gives 1 * 256 + 44 = 300. Sizes above 8 would
    // push the first bytes out, so callers keep to 8 or less.
    for (std::size_t i = 0; i < size; ++i) value = (value << 8) | bytes[i];
    return value;
}

// Follows the offset table described by the 32-byte trailer and looks inside the text objects
// only. Positions or lengths that do not fit are skipped or end the scan with false, which leaves
// malformed lists to the parser.
bool binaryHoldsNulText(const std::uint8_t* bytes, std::size_t count) {
    if (count < 8 + 32) return false;  // too short to parse; libplist refuses it
    const std::uint8_t* trailer = bytes + count - 32;
    const std::size_t offsetSize = trailer[6];
    const std::uint64_t objects = bigEndian(trailer + 8, 8), table = bigEndian(trailer + 24, 8);
    // Dividing avoids an overflow that multiplying could cause: with 100 bytes from the table to
    // the end and 2-byte offsets, at most 50 objects fit.
    if (offsetSize == 0 || offsetSize > 8 || table >= count || objects > (count - table) / offsetSize) return false;
    for (std::uint64_t i = 0; i < objects; ++i) {
        const std::uint64_t at = bigEndian(bytes + table + i * offsetSize, offsetSize);
        if (at >= count) continue;
        const std::uint8_t kind = bytes[at] >> 4;
        if (kind != 0x5 && kind != 0x6) continue;  // ASCII and UTF-16 texts
        std::uint64_t length = bytes[at] & 0x0F, start = at + 1;
        // A low half of 15 means the length follows as an integer object: in 5F 10 14 the length
        // takes 1 << 0 = 1 byte, and the text has 0x14 = 20 characters.
        if (length == 0x0F) {
            if (start >= count || (bytes[start] >> 4) != 0x1) continue;
            const std::size_t size = std::size_t(1) << (bytes[start] & 0x0F);
            if (size > 8 || start + 1 + size > count) continue;
            length = bigEndian(bytes + start + 1, size);
            start += 1 + size;
        }
        // UTF-16 lengths count two-byte units, and a unit is NUL only when both bytes are zero: 00
        // 41 is the letter A.
        const std::uint64_t unit = kind == 0x6 ? 2 : 1;
        if (start > count || length > (count - start) / unit) continue;
        for (std::uint64_t c = 0; c < length; ++c)
            if (bytes[start + c * unit] == 0 && (unit == 1 || bytes[start + c * unit + 1] == 0)) return true;
    }
    return false;
}

bool xmlHoldsNulText(const char* text, std::size_t count) {
    if (std::memchr(text, 0, count) != nullptr) return true;
    for (const char* at = text; (at = static_cast<const char*>(std::memchr(at, '&', count - (at - text)))) != nullptr; ++at) {
        const char* p = at + 1;
        const char* end = text + count;
        if (p >= end || *p != '#') continue;
        ++p;
        const bool hex = p < end && (*p == 'x' || *p == 'X');
        if (hex) ++p;
        const char* digits = p;
        while (p < end && *p == '0') ++p;
        // Needs at least one zero and nothing else before the semicolon: &#0; and &#x00; match,
        // &#10; does not.
        if (p > digits && p < end && *p == ';') return true;
        if (at + 1 >= end) break;
    }
    return false;
}


std::optional<PropertyList::Value> fromArray(plist_t node, int depth) {
    PropertyList::Array array;
    uint32_t count = plist_array_get_size(node);
    array.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        auto item = fromNode(plist_array_get_item(node, i), depth + 1);
        // One item that cannot be converted fails the whole array, and through the recursion the
        // whole read.
        if (!item) return std::nullopt;
        array.push_back(std::move(*item));
    }
    return PropertyList::Value(std::move(array));
}

std::optional<PropertyList::Value> fromDictionary(plist_t node, int depth) {
    PropertyList::Dictionary dictionary;
    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(node, &iter);
    if (iter == nullptr) return PropertyList::Value(std::move(dictionary));
    bool ok = true;
    for (;;) {
        char* rawKey = nullptr;
        plist_t child = nullptr;
        plist_dict_next_item(node, iter, &rawKey, &child);
        // The key is a copy to be freed here, so it gets its owner before any way out of the loop;
        // the child stays with the dictionary node.
        MallocString key(rawKey);
        if (child == nullptr) break;
        auto value = fromNode(child, depth + 1);
        if (!value || !key) {
            // Leaves by a flag instead of returning, so that the iterator is still freed below.
            ok = false;
            break;
        }
        // Assignment lets the later of two equal keys win.
        dictionary[key.get()] = std::move(*value);
    }
    std::free(iter);
    if (!ok) return std::nullopt;
    return PropertyList::Value(std::move(dictionary));
}

std::optional<PropertyList::Value> fromNode(plist_t node, int depth) {
    // The root is at depth 0, so depth 256 is still accepted and 257 is refused.
    if (node == nullptr || depth > kMaxDepth) return std::nullopt;
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            uint8_t value = 0;
            plist_get_bool_val(node, &value);
            return PropertyList::Value(value != 0);
        }
        case PLIST_UINT: {
            uint64_t value = 0;
            plist_get_uint_val(node, &value);
            // Negative integers come back as their two's-complement bits.
            return PropertyList::Value(static_cast<std::int64_t>(value));
        }
        case PLIST_REAL: {
            double value = 0;
            plist_get_real_val(node, &value);
            return PropertyList::Value(value);
        }
        case PLIST_STRING: {
            // Not plist_get_string_val: it asserts on a binary string holding a NUL. The text
            // ends at the first NUL, as keys and the XML form do.
            uint64_t length = 0;
            // Points into the node, unlike the buffer from plist_get_data_val, so it must not be
            // freed.
            const char* text = plist_get_string_ptr(node, &length);
            if (text == nullptr) return PropertyList::Value(std::string());
            return PropertyList::Value(std::string(text, strnlen(text, static_cast<std::size_t>(length))));
        }
        case PLIST_DATA: {
            char* raw = nullptr;
            uint64_t length = 0;
            plist_get_data_val(node, &raw, &length);
            MallocString bytes(raw);
            // Without a buffer the length counts as 0, whatever libplist left in it.
            return PropertyList::Value(Data(bytes.get(), bytes ? length : 0));
        }
        case PLIST_DATE: {
            int32_t seconds = 0;
            int32_t micros = 0;
            plist_get_date_val(node, &seconds, &micros);
            // Moves the zero point from 2001 to 1970: a stored 0 becomes 978307200.
            return PropertyList::Value(
                PropertyList::Date{kReferenceDateSince1970 + seconds + micros / 1e6});
        }
        case PLIST_ARRAY:
            return fromArray(node, depth);
        case PLIST_DICT:
            return fromDictionary(node, depth);
        // Node types without a matching Kind, such as UIDs, are refused.
        default:
            return std::nullopt;
    }
}

// The caller owns the returned node. Children added to an array or dictionary belong to it from
// then on, so only the root is freed.
plist_t toNode(const PropertyList::Value& value) {
    using Kind = PropertyList::Value::Kind;
    switch (value.kind()) {
        case Kind::boolean:
            return plist_new_bool(*value.boolean() ? 1 : 0);
        case Kind::integer:
            return plist_new_uint(static_cast<uint64_t>(*value.integer()));
        case Kind::real:
            return plist_new_real(*value.real());
        case Kind::string:
            return plist_new_string(value.string()->c_str());
        case Kind::data: {
            const Data& data = *value.data();
            return plist_new_data(reinterpret_cast<const char*>(data.data()), data.size());
        }
        case Kind::date: {
            // libplist keeps whole seconds in 32 bits: later or earlier dates (or no number) are clamped.
            double since = value.date()->secondsSince1970 - kReferenceDateSince1970;
            // Must come before the clamp: NaN would pass through it, and casting NaN to an integer
            // is undefined. Infinities also end up as 0 here, not at a limit.
            if (!std::isfinite(since)) since = 0;
            since = std::clamp(since, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX));
            // Rounding down keeps the microseconds from going negative: -1.25 becomes -2 seconds
            // and 750000 microseconds.
            double whole = std::floor(since);
            return plist_new_date(static_cast<int32_t>(whole), static_cast<int32_t>((since - whole) * 1e6));
        }
        case Kind::array: {
            plist_t array = plist_new_array();
            for (const auto& item : *value.array()) plist_array_append_item(array, toNode(item));
            return array;
        }
        case Kind::dictionary: {
            plist_t dictionary = plist_new_dict();
            for (const auto& [key, item] : *value.dictionary()) plist_dict_set_item(dictionary, key.c_str(), toNode(item));
            return dictionary;
        }
    }
    // Every Kind returns above, so this serves only a value outside the enum.
    return plist_new_dict();
}

}  // namespace

namespace PropertyList {

// The result points into this value's own map, so it must not be used after that entry is erased
// or the value is reassigned or destroyed.
const Value* Value::find(const std::string& key) const {
    const Dictionary* entries = dictionary();
    if (entries == nullptr) return nullptr;
    auto found = entries->find(key);
    return found == entries->end() ? nullptr : &found->second;
}

std::optional<Value> read(const Data& bytes, std::string* error) {
    if (bytes.empty()) {
        report(error, "empty property list");
        return std::nullopt;
    }
    // libplist takes 32-bit lengths; without this test the cast below would turn 2^32 + 10 bytes
    // into 10.
    if (bytes.size() > std::numeric_limits<uint32_t>::max()) {
        report(error, "property list too large");
        return std::nullopt;
    }
    const char* text = reinterpret_cast<const char*>(bytes.data());
    auto length = static_cast<uint32_t>(bytes.size());
    // Chooses both the NUL scan and the parser, so the two agree on the format.
    const bool binary = plist_is_binary(text, length);
    if (binary ? binaryHoldsNulText(bytes.data(), bytes.size()) : xmlHoldsNulText(text, bytes.size())) {
        report(error, "property list holds a text with a NUL character");
        return std::nullopt;
    }
    plist_t root = nullptr;
    if (binary) {
        plist_from_bin(text, length, &root);
    } else {
        plist_from_xml(text, length, &root);
    }
    // Owns the tree on every return below; a null root is fine, since unique_ptr then skips its
    // deleter.
    PlistPtr owner(root);
    if (root == nullptr) {
        report(error, "property list does not parse");
        return std::nullopt;
    }
    auto value = fromNode(root, 0);
    if (!value) report(error, "property list holds an unsupported or too deeply nested value");
    return value;
}

std::optional<Value> readFile(const std::string& path, std::string* error) {
    auto bytes = Data::contentsOfFile(path, error);
    if (!bytes) return std::nullopt;
    std::string reason;
    // Collected locally so that the path can be put in front; an error from loading the file is
    // passed on unchanged.
    auto value = read(*bytes, &reason);
    if (!value) report(error, "\"" + path + "\": " + reason);
    return value;
}

Data writeXML(const Value& value) {
    PlistPtr root(toNode(value));
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(static_cast<plist_t>(root.get()), &xml, &length);
    // If libplist produces no text, the result is an empty Data and no error is raised.
    Data out(xml, xml ? length : 0);
    plist_to_xml_free(xml);
    return out;
}

bool writeFile(const Value& value, const std::string& path, std::string* error) {
    return writeXML(value).writeToFile(path, error, true);
}

}  // namespace PropertyList
