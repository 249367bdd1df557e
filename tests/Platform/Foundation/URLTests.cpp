/*
 * Checks how URLs are parsed, built and percent-encoded, how UUIDs are written and read, and how
 * bytes go to a file and back. Text that cannot be parsed is expected as an empty optional. The
 * file test writes under the folder named by BRELLUM_HOME, which has to be set.
 */
#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/URL.h"
#include "Platform/Foundation/UUID.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>

TEST(URL, ParsesComponentsAndRejectsInvalidText) {
    // One text for several rules: the scheme is lowered, the user is kept out of the host, and the
    // path is decoded while the query keeps its %2F as written.
    auto url = URL::string("HTTPS://user@example.com:8443/a/b%20c/file.tar.gz?x=1&y=%2F#part");
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->scheme(), "https");
    EXPECT_EQ(url->host(), "example.com");
    EXPECT_EQ(url->port(), 8443);
    EXPECT_EQ(url->path(), "/a/b c/file.tar.gz");
    EXPECT_EQ(url->query(), "x=1&y=%2F");
    EXPECT_EQ(url->fragment(), "part");
    EXPECT_EQ(url->pathComponents(), (std::vector<std::string>{"/", "a", "b c", "file.tar.gz"}));
    EXPECT_EQ(url->lastPathComponent(), "file.tar.gz");
    // Only the part after the last dot counts, so "file.tar.gz" gives "gz".
    EXPECT_EQ(url->pathExtension(), "gz");

    // Among these are an escape that is not hexadecimal, one cut short, and a scheme that starts
    // with a digit.
    for (const char* bad : {"", "has space", "http://x/%zz", "http://x/%4", "1http://x", "http://x/<tag>"}) {
        EXPECT_FALSE(URL::string(bad).has_value()) << bad;
    }
    EXPECT_TRUE(URL::string("relative/path").has_value());
}

TEST(URL, BuildsPathsLikeThePlatform) {
    // The flag marks a folder, which gives the text its closing slash; path() leaves that slash
    // out.
    URL folder = URL::fileURL("/home/u/Documents", true);
    EXPECT_EQ(folder.absoluteString(), "file:///home/u/Documents/");
    URL file = folder.appendingPathComponent("Spiral").appendingPathComponent("My item.zip");
    EXPECT_EQ(file.absoluteString(), "file:///home/u/Documents/Spiral/My%20item.zip");
    EXPECT_EQ(file.path(), "/home/u/Documents/Spiral/My item.zip");
    EXPECT_TRUE(file.isFileURL());
    EXPECT_EQ(file.deletingPathExtension().lastPathComponent(), "My item");
    EXPECT_EQ(file.deletingLastPathComponent().path(), "/home/u/Documents/Spiral");
    EXPECT_EQ(file.deletingPathExtension().appendingPathExtension("png").pathExtension(), "png");
    // The root already ends in a slash, so joining must not give "//tmp".
    EXPECT_EQ(URL::fileURL("/").appendingPathComponent("tmp").path(), "/tmp");
    auto remote = URL::string("https://host/base?q=1");
    ASSERT_TRUE(remote.has_value());
    // The new component goes in before the query, not at the end of the text.
    EXPECT_EQ(remote->appendingPathComponent("x").absoluteString(), "https://host/base/x?q=1");
}

TEST(URL, PercentEncodingForTheQuerySet) {
    struct Case {
        const char* text;
        const char* encoded;
    };
    // A percent sign is itself encoded, so "%2F" becomes "%252F" and one decoding returns the
    // original text. Encoding twice therefore changes the result. The letter ü becomes two
    // escapes, one for each of its UTF-8 bytes.
    for (const Case& c : {Case{"a b", "a%20b"}, Case{"https://h/p?x=1&y", "https://h/p?x=1&y"},
                          Case{"already%2Fescaped", "already%252Fescaped"}, Case{"ü\"<>", "%C3%BC%22%3C%3E"}}) {
        EXPECT_EQ(addingPercentEncoding(c.text, URLAllowedCharacters::urlQueryAllowed), c.encoded) << c.text;
        EXPECT_EQ(removingPercentEncoding(c.encoded), c.text);
    }
    // In a path a question mark would start the query, so it is escaped here though the query set
    // leaves it alone.
    EXPECT_EQ(addingPercentEncoding("a/b?c", URLAllowedCharacters::urlPathAllowed), "a/b%3Fc");
    EXPECT_FALSE(removingPercentEncoding("bad%2").has_value());
}

TEST(UUID, UpperCaseTextThatRoundTrips) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        std::string text = UUID().uuidString();
        ASSERT_EQ(text.size(), 36u);
        // The cast matters because islower is undefined for negative char values.
        for (char c : text) EXPECT_FALSE(std::islower(static_cast<unsigned char>(c))) << text;
        // Index 14 follows 8 digits, a hyphen, 4 digits and another hyphen; it holds the version
        // digit, 4 for random UUIDs.
        EXPECT_EQ(text[14], '4');
        EXPECT_EQ(UUID::fromString(text)->uuidString(), text);
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 100u);
    EXPECT_EQ(UUID::fromString("0f8fad5b-d9cb-469f-a165-70867728950e")->uuidString(),
              "0F8FAD5B-D9CB-469F-A165-70867728950E");
    // Empty, one digit short, an X where a hyphen belongs, and a G that is not hexadecimal.
    for (const char* bad : {"", "0F8FAD5B-D9CB-469F-A165-70867728950", "0F8FAD5BXD9CB-469F-A165-70867728950E",
                            "0F8FAD5B-D9CB-469F-A165-70867728950G"}) {
        EXPECT_FALSE(UUID::fromString(bad).has_value()) << bad;
    }
}

TEST(Data, ReadAndWriteReportFailures) {
    std::string path = std::string(std::getenv("BRELLUM_HOME")) + "/data.bin";
    // The zero in the middle would cut the data short if it were handled as a C string.
    Data bytes(std::vector<std::uint8_t>{1, 0, 2, 255});
    std::string error;
    ASSERT_TRUE(bytes.writeToFile(path, &error)) << error;
    EXPECT_EQ(Data::contentsOfFile(path), bytes);
    EXPECT_EQ(Data::contentsOf(URL::fileURL(path)), bytes);

    EXPECT_FALSE(Data::contentsOfFile("/nonexistent/file", &error).has_value());
    EXPECT_NE(error.find("/nonexistent/file"), std::string::npos);
    EXPECT_FALSE(bytes.writeToFile("/nonexistent/folder/file", &error));
    // Only the scheme is wrong here: the URL parses, but reading is refused for one that is not a
    // file URL.
    EXPECT_FALSE(Data::contentsOf(*URL::string("https://example.invalid/x"), &error).has_value());
}
