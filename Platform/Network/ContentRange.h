#pragma once
// The Content-Range of a 206 answer, read strictly: a resumed download is continued only
// when the answer covers exactly the bytes that were asked for.

#include <cstdint>
#include <optional>
#include <string>

struct ContentRange {
    std::int64_t first = 0;
    std::int64_t last = 0;
    std::int64_t total = -1;  // -1 for "*", a length the server does not know

    // "bytes 100-199/200"; none for anything else (other units, unsatisfied "*/200",
    // signs, blanks inside the numbers, last before first, last at or past a known total).
    static std::optional<ContentRange> parse(const std::string& value);
};
