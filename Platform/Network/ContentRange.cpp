/*
 * Parses a Content-Range value in one pass from left to right. Blanks are trimmed from both ends
 * and the unit is matched without regard to case, then one shared cursor moves through the numbers
 * and separators. Each helper leaves the cursor just past what it accepted, so the order of the
 * calls is the grammar. The first mismatch ends the parse with no value.
 */
#include "Platform/Network/ContentRange.h"

#include <cctype>
#include <limits>

namespace {

// Reads the digits at text[at...] into value; false without digits or on overflow.
bool readNumber(const std::string& text, std::size_t& at, std::int64_t& value) {
    const std::size_t start = at;
    value = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
        const int digit = text[at] - '0';
        // Tested before the multiplication, because signed overflow is undefined. The 64-bit
        // maximum ends in 7: with value at a tenth of it, a digit 7 still fits and 8 is refused.
        if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) return false;
        value = value * 10 + digit;
        ++at;
    }
    return at > start;
}

bool skip(const std::string& text, std::size_t& at, char expected) {
    if (at >= text.size() || text[at] != expected) return false;
    ++at;
    return true;
}

}  // namespace

std::optional<ContentRange> ContentRange::parse(const std::string& value) {
    std::size_t begin = value.find_first_not_of(" \t");
    const std::size_t end = value.find_last_not_of(" \t");
    if (begin == std::string::npos) return std::nullopt;
    const std::string text = value.substr(begin, end - begin + 1);
    static const std::string unit = "bytes ";
    if (text.size() < unit.size()) return std::nullopt;
    for (std::size_t i = 0; i < unit.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != unit[i]) return std::nullopt;
    std::size_t at = unit.size();
    ContentRange range;
    if (!readNumber(text, at, range.first) || !skip(text, at, '-') || !readNumber(text, at, range.last) ||
        !skip(text, at, '/'))
        return std::nullopt;
    if (at + 1 == text.size() && text[at] == '*') {
        range.total = -1;
    } else if (!readNumber(text, at, range.total) || at != text.size() || range.last >= range.total) {
        return std::nullopt;
    }
    if (range.last < range.first) return std::nullopt;
    return range;
}
