/*
 * Checks the preferences store through its public calls: values outlive a relaunch, reads convert
 * between kinds, unusable suite names are refused, and a damaged file or parallel writers do no
 * harm. A relaunch is played by resetForTesting(): the next suite() call then builds a new
 * instance from the files, so what is read after it must have been written out. The fixture also
 * resets around each test and removes the suites' files, so that runs do not feed each other.
 */
#include "Platform/Dispatch/DispatchGroup.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/UserDefaults.h"

#include <gtest/gtest.h>

namespace {

class UserDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override { UserDefaults::resetForTesting(); }
    void TearDown() override {
        // Names each suite that a test here writes; a new one must be added, or its file stays for
        // the next run.
        for (const char* name : {"Persist", "Other", "Corrupt", "Convert", "Threads"}) {
            FileManager::defaultManager().removeItem(path(name));
        }
        UserDefaults::resetForTesting();
    }
    static std::string path(const std::string& suite) {
        return FileManager::defaultManager().preferencesDirectory().path() + "/" + suite + ".plist";
    }
};

}  // namespace

TEST_F(UserDefaultsTest, ValuesSurviveARelaunchAndStayInTheirSuite) {
    auto first = UserDefaults::suite("Persist");
    first->set(true, "SHOULD_SHOW_ONBOARDING");
    first->set(3, "LAUNCH_COUNT");
    first->set(0.5, "ratio");
    first->set("Advance", "DefaultInpaintingMode");
    first->set(Data::fromString("resume"), "https://host/a.zip_data");
    first->set(true, "gone");
    first->removeObject("gone");
    UserDefaults::suite("Other")->set(true, "only here");
    EXPECT_EQ(UserDefaults::suite("Persist"), first);  // one instance per suite in a launch

    UserDefaults::resetForTesting();  // the next launch reads the files again
    auto second = UserDefaults::suite("Persist");
    // Stops here on failure: with the same instance, the reads below could come from memory and
    // prove nothing about the file.
    ASSERT_NE(second, first);
    EXPECT_TRUE(second->boolForKey("SHOULD_SHOW_ONBOARDING"));
    EXPECT_EQ(second->integerForKey("LAUNCH_COUNT"), 3);
    EXPECT_DOUBLE_EQ(second->doubleForKey("ratio"), 0.5);
    EXPECT_EQ(second->stringForKey("DefaultInpaintingMode"), "Advance");
    EXPECT_EQ(second->dataForKey("https://host/a.zip_data"), Data::fromString("resume"));
    EXPECT_FALSE(second->objectForKey("gone").has_value());
    EXPECT_FALSE(second->boolForKey("only here"));
    EXPECT_TRUE(UserDefaults::suite("Other")->boolForKey("only here"));
}

TEST_F(UserDefaultsTest, ReadsConvertBetweenKindsAsThePlatformDoes) {
    auto defaults = UserDefaults::suite("Convert");
    defaults->set("YES", "text yes");
    defaults->set("12", "text number");
    defaults->set(2.9, "real");
    defaults->set(true, "flag");
    struct Case {
        const char* key;
        bool asBool;
        std::int64_t asInteger;
        std::optional<std::string> asString;
    };
    // A fraction is cut, not rounded: 2.9 reads as 2. "YES" is true yet 0 as an integer, and a
    // flag reads as 1 but has no string form.
    for (const Case& c : {Case{"text yes", true, 0, "YES"}, Case{"text number", true, 12, "12"},
                          Case{"real", true, 2, "2.9"}, Case{"flag", true, 1, std::nullopt},
                          Case{"missing", false, 0, std::nullopt}}) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(defaults->boolForKey(c.key), c.asBool);
        EXPECT_EQ(defaults->integerForKey(c.key), c.asInteger);
        EXPECT_EQ(defaults->stringForKey(c.key), c.asString);
    }
    defaults->registerDefaults({{"DefaultInpaintingMode", "Basic"}});
    EXPECT_EQ(defaults->stringForKey("DefaultInpaintingMode"), "Basic");
    defaults->set("Advance", "DefaultInpaintingMode");
    EXPECT_EQ(defaults->stringForKey("DefaultInpaintingMode"), "Advance");
}

TEST_F(UserDefaultsTest, SuiteNamesThatAreNoFileNamesAreRefused) {
    // A suite name becomes part of a path: "../escape" would lead to a file outside the
    // preferences directory.
    for (const char* name : {"", ".", "..", "../escape", "a/b"}) {
        EXPECT_EQ(UserDefaults::suite(name), nullptr) << name;
    }
    EXPECT_NE(UserDefaults::standard(), nullptr);
}

TEST_F(UserDefaultsTest, ACorruptFileStartsEmptyAndIsReplacedOnTheNextChange) {
    // Planted before suite() first reads it. The key has no value and the outer tags stay open, so
    // x must not come through half-parsed.
    ASSERT_TRUE(Data::fromString("<plist><dict><key>x</key>").writeToFile(path("Corrupt")));
    auto defaults = UserDefaults::suite("Corrupt");
    EXPECT_FALSE(defaults->objectForKey("x").has_value());
    defaults->set(7, "n");
    UserDefaults::resetForTesting();
    EXPECT_EQ(UserDefaults::suite("Corrupt")->integerForKey("n"), 7);
}

TEST_F(UserDefaultsTest, ConcurrentWritersLoseNothing) {
    auto defaults = UserDefaults::suite("Threads");
    DispatchGroup group;
    for (int i = 0; i < 40; ++i) {
        // Each task copies i and writes its own key, so the writers share just the store; a lost
        // key7 would read back as 0, not 7.
        group.async(DispatchQueue::global(), [defaults, i] { defaults->set(i, "key" + std::to_string(i)); });
    }
    // All writes must be over before the reset plays the relaunch.
    group.wait();
    UserDefaults::resetForTesting();
    auto reloaded = UserDefaults::suite("Threads");
    for (int i = 0; i < 40; ++i) EXPECT_EQ(reloaded->integerForKey("key" + std::to_string(i)), i);
}
