// The Content-Range of a partial answer decides whether kept bytes are joined to new ones.
#include "Platform/Network/ContentRange.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t count) {
    const std::string text(reinterpret_cast<const char*>(bytes), count);
    const auto range = ContentRange::parse(text);
    if (!range) return 0;
    if (range->first < 0 || range->last < range->first || range->total < -1 ||
        (range->total >= 0 && range->last >= range->total))
        __builtin_trap();
    // What parses must read the same from its plain form.
    const std::string plain = "bytes " + std::to_string(range->first) + "-" + std::to_string(range->last) + "/" +
                              (range->total < 0 ? std::string("*") : std::to_string(range->total));
    const auto again = ContentRange::parse(plain);
    if (!again || again->first != range->first || again->last != range->last || again->total != range->total)
        __builtin_trap();
    return 0;
}
