// A partial answer's range is read strictly: whatever is not plainly "bytes first-last/total"
// must not be joined to kept bytes.
#include "Platform/Network/ContentRange.h"

#include <gtest/gtest.h>

namespace {

// Each text goes through ContentRange::parse, and an empty expected value means that it must be
// refused. Both ends are inclusive, so 0-0/1 is one whole byte, and a total given as * comes back
// as -1. Outer blanks and the case of the unit do not matter, while a blank or a plus sign inside
// the numbers does.
TEST(ContentRangeTest, ReadsOnlyWellFormedByteRanges) {
    struct Case {
        const char* text;
        std::optional<ContentRange> expected;
    };
    const auto range = [](std::int64_t first, std::int64_t last, std::int64_t total) {
        return std::optional<ContentRange>(ContentRange{first, last, total});
    };
    // The largest total is the maximum of std::int64_t; the 20-digit one no longer fits and must
    // be refused, not wrapped.
    const Case cases[] = {
        {"bytes 100-199/200", range(100, 199, 200)},
        {"  bytes 0-0/1\t", range(0, 0, 1)},
        {"BYTES 5-9/*", range(5, 9, -1)},
        {"bytes 0-9223372036854775806/9223372036854775807", range(0, 9223372036854775806, 9223372036854775807)},
        {"bytes 5120-5120/5120", std::nullopt},  // last byte past the total
        {"bytes 200-100/300", std::nullopt},
        {"bytes */200", std::nullopt},
        {"bytes -5-10/20", std::nullopt},
        {"bytes 1-+5/20", std::nullopt},
        {"bytes 1 -5/20", std::nullopt},
        {"bytes 1-5/20 trailing", std::nullopt},
        {"bytes 1-5/", std::nullopt},
        {"bytes 1-5", std::nullopt},
        {"items 1-5/20", std::nullopt},
        {"bytes=1-5/20", std::nullopt},
        {"bytes 0-1/99999999999999999999", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = ContentRange::parse(c.text);
        // ASSERT leaves the test on a mismatch, so neither optional is read below while empty.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value());
        if (!parsed) continue;
        EXPECT_EQ(parsed->first, c.expected->first);
        EXPECT_EQ(parsed->last, c.expected->last);
        EXPECT_EQ(parsed->total, c.expected->total);
    }
}

}  // namespace
