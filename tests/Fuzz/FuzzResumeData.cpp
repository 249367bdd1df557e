// Resume data comes back from callers that may have stored it anywhere.
#include "Platform/Network/ResumeData.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t count) {
    const auto decoded = ResumeData::decode(Data(bytes, count));
    if (decoded) {
        // What decodes must survive its own round trip unchanged.
        const auto again = ResumeData::decode(decoded->encoded());
        if (!again || again->url != decoded->url || again->offset != decoded->offset ||
            again->totalLength != decoded->totalLength)
            __builtin_trap();
    }
    return 0;
}
