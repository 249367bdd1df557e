/*
 * Checks that property lists survive being written as XML and read back, that the binary form can
 * be read, and that damaged input gives an empty result with an error text. Both forms go through
 * the same read call, which has to tell them apart by their contents.
 */
#include "Platform/Foundation/PropertyList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

TEST(PropertyList, EveryKindSurvivesAnXMLRoundTrip) {
    PropertyList::Dictionary nested{{"contentUrl", "https://example.invalid/a b.zip"}};
    // The values sit at likely breaking points: 1 << 40 does not fit in 32 bits, <&> has to be
    // escaped in XML, the bytes include 0 and 255, and one dictionary is empty.
    PropertyList::Value original(PropertyList::Dictionary{
        {"flag", true},
        {"count", std::int64_t{-42}},
        {"big", std::int64_t{1} << 40},
        {"ratio", 0.25},
        {"name", "Brellum <&> \"quoted\""},
        {"bytes", Data(std::vector<std::uint8_t>{0, 1, 2, 255})},
        {"when", PropertyList::Date{1700000000}},
        {"list", PropertyList::Array{1, "two", PropertyList::Value(nested)}},
        {"empty", PropertyList::Dictionary{}},
    });
    std::string error;
    auto parsed = PropertyList::read(PropertyList::writeXML(original), &error);
    ASSERT_TRUE(parsed.has_value()) << error;
    EXPECT_EQ(*parsed, original);
    ASSERT_NE(parsed->find("list"), nullptr);
    EXPECT_EQ(*parsed->find("list")->array()->at(1).string(), "two");
    EXPECT_EQ(parsed->find("missing"), nullptr);
}

TEST(PropertyList, ReadsBinaryLists) {
    // {"k": true} written by hand: header, objects, offset table, trailer.
    std::vector<std::uint8_t> bytes{'b', 'p', 'l', 'i', 's', 't', '0', '0',
                                    0xD1, 0x01, 0x02,  // dictionary: key ref 1, value ref 2
                                    0x51, 'k',         // "k"
                                    0x09,              // true
                                    0x08, 0x0B, 0x0D,  // offsets
                                    0, 0, 0, 0, 0, 0, 1, 1,
                                    0, 0, 0, 0, 0, 0, 0, 3,
                                    0, 0, 0, 0, 0, 0, 0, 0,
                                    0, 0, 0, 0, 0, 0, 0, 14};
    // The offsets and the trailer describe positions in these bytes, so a change to any object's
    // length means updating them as well.
    auto parsed = PropertyList::read(Data(bytes));
    ASSERT_TRUE(parsed.has_value());
    ASSERT_NE(parsed->find("k"), nullptr);
    EXPECT_EQ(*parsed->find("k")->boolean(), true);
}

TEST(PropertyList, DamagedInputGivesAClearFailure) {
    // In order: no input, plain text, XML cut off early, a tag closed by the wrong name, a value
    // without a key, and a binary list that ends after its first object. The explicit length 11 is
    // the 8 header bytes plus 3.
    const std::vector<std::string> damaged{
        "",
        "not a property list",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key>",
        "<plist version=\"1.0\"><dict><key>a</key><string>x</dict></plist>",
        "<plist version=\"1.0\"><dict><string>value without key</string></dict></plist>",
        std::string("bplist00\xD1\x01\x02", 11),
    };
    for (const auto& text : damaged) {
        // Fresh for each case, so a text left by an earlier failure cannot satisfy the check.
        std::string error;
        EXPECT_FALSE(PropertyList::read(Data::fromString(text), &error).has_value()) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    std::string error;
    EXPECT_FALSE(PropertyList::readFile("/nonexistent/list.plist", &error).has_value());
    EXPECT_NE(error.find("/nonexistent/list.plist"), std::string::npos);
}
