/*
 * Checks stored flags, the free-space threshold, the rating guard, shared constants and the stored
 * review answer. CommonUtils and BrellumDefaults write through to the standard UserDefaults, so
 * the tests look at the stored value as well as the answer given. Tests that count on a key being
 * absent depend on the fixture starting with empty defaults.
 */
#include "ShellTestSupport.h"

#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UIKit/UIDevice.h"
#include "Platform/UIKit/UIScreen.h"
#include "Src/Shell/BrellumDefaults.h"
#include "Src/Shell/CommonConstants.h"
#include "Src/Shell/CommonUtils.h"

#include <filesystem>

namespace {

using CommonUtilsTest = ShellTest;

TEST_F(CommonUtilsTest, FlagsAreBooleansAndAnythingElseReadsFalse) {
    auto& utils = CommonUtils::shared();
    auto defaults = UserDefaults::standard();
    utils.setFlag("review_session");
    EXPECT_TRUE(utils.flagValue("review_session"));
    utils.clearFlag("review_session");
    EXPECT_FALSE(utils.flagValue("review_session"));
    // Clearing stores false instead of removing the key, so a cleared flag can still be told from
    // one that was never stored, although both read as false.
    EXPECT_EQ(defaults->objectForKey("review_session"), std::optional<PropertyList::Value>(false));
    EXPECT_FALSE(utils.flagValue("never_stored"));
    // The type has to be boolean: neither the text "true" nor the number 1 is converted.
    defaults->set(std::string("true"), "text_flag");
    defaults->set(1, "number_flag");
    EXPECT_FALSE(utils.flagValue("text_flag"));
    EXPECT_FALSE(utils.flagValue("number_flag"));
    EXPECT_FALSE(utils.shouldShowOnboarding());
    defaults->set(true, CommonConstants::shouldShowOnboardingKey());
    EXPECT_TRUE(utils.shouldShowOnboarding());
}

// Bytes are first cut down to whole mebibytes and then compared with 200. One byte short of 201
// MiB counts as 200 and is refused, so the smallest accepted amount is exactly 201 MiB.
TEST_F(CommonUtilsTest, FreeSpaceMustExceed200WholeMebibytes) {
    constexpr std::uint64_t MiB = 1024 * 1024;
    EXPECT_FALSE(CommonUtils::exceedsRequiredFreeSpace(200 * MiB));
    EXPECT_FALSE(CommonUtils::exceedsRequiredFreeSpace(200 * MiB + 5));
    EXPECT_FALSE(CommonUtils::exceedsRequiredFreeSpace(201 * MiB - 1));
    EXPECT_TRUE(CommonUtils::exceedsRequiredFreeSpace(201 * MiB));
    EXPECT_FALSE(CommonUtils::exceedsRequiredFreeSpace(0));
    // The test home lies on a real volume: the figure is its space available to the user (others
    // write to it meanwhile, hence the margin).
    const auto available = std::filesystem::space(FileManager::defaultManager().homeDirectory()).available / MiB;
    const auto reported = CommonUtils::shared().freeDiskSpaceInMB();
    EXPECT_GT(reported, 0);
    // The margin is 256 MiB plus a twentieth of the space: with 100000 MiB available, the two
    // readings may differ by 5256.
    EXPECT_NEAR(static_cast<double>(reported), static_cast<double>(available), 256 + available / 20.0);
    EXPECT_TRUE(lines.empty());
}

TEST_F(CommonUtilsTest, RatingGuardAllowsOneRequestPerLaunch) {
    auto& utils = CommonUtils::shared();
    // Asking changes the answer: the first call returns true and records the request in the
    // defaults, so the second returns false. Callers should ask only when they are ready to show
    // the prompt.
    EXPECT_TRUE(utils.shouldAskForRating());
    EXPECT_FALSE(utils.shouldAskForRating());
    EXPECT_TRUE(UserDefaults::standard()->boolForKey("IS_ALREADY_ASKED_FOR_RATING"));
}

TEST_F(CommonUtilsTest, ConstantsAndSessionKeys) {
    // The list holds review_session alone, although review_given is a valid key too. It is not a
    // list of all the raw values.
    EXPECT_EQ(CommonConstants::sessionKeys(), std::vector<std::string>{"review_session"});
    EXPECT_EQ(sessionKeyFromRawValue("review_given"), SessionKey::reviewGiven);
    // Only a complete raw value is recognised. A mere beginning of one gives no key.
    EXPECT_EQ(sessionKeyFromRawValue("review"), std::nullopt);
    EXPECT_EQ(CommonConstants::feedbackMailSubject(), "Feedback for Brellum iOS App");
    EXPECT_EQ(CommonConstants::termsURL().scheme(), "https");
    EXPECT_EQ(CommonConstants::privacyPolicyURL().scheme(), "https");

    // Read once: turning the device afterwards keeps the portrait width.
    const CGFloat width = CommonConstants::screenWidth();
    UIDevice::current()->setOrientation(UIDeviceOrientation::landscapeLeft);
    EXPECT_EQ(CommonConstants::screenWidth(), width);
    EXPECT_LT(CommonConstants::screenWidth(), CommonConstants::screenHeight());
    // The device object is shared, so it is turned back for the tests that follow.
    UIDevice::current()->setOrientation(UIDeviceOrientation::portrait);
}

TEST_F(CommonUtilsTest, ReviewCardAnswerIsOneString) {
    EXPECT_EQ(BrellumDefaults::shared().value(), "");
    BrellumDefaults::shared().setValue("true");
    // The answer is kept as text, not as a boolean, and an empty string stands for no answer yet.
    EXPECT_EQ(UserDefaults::standard()->stringForKey("alreadyAskedForReview"), std::optional<std::string>("true"));
    EXPECT_EQ(BrellumDefaults::shared().value(), "true");
}

}  // namespace
