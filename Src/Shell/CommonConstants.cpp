/*
 * Supplies fixed keys, addresses and texts from function-local statics, each built at its first
 * call and kept for the rest of the run. Callers therefore don't depend on the order in which
 * files initialise their globals. Web addresses are parsed on first use, and the screen size is
 * read once and cached.
 */
#include "Src/Shell/CommonConstants.h"

#include "Platform/Foundation/Log.h"
#include "Platform/UIKit/UIScreen.h"

namespace {

// A malformed literal stops the program at its first use, so callers get a URL without having to
// check it.
URL builtInURL(const std::string& text) {
    auto url = URL::string(text);
    if (!url) fatalError("Expected a valid URL: " + text);
    return *url;
}

const CGRect& firstScreenBounds() {
    static const CGRect bounds = UIScreen::main()->bounds();
    return bounds;
}

}  // namespace

// These strings are the stored keys: changing one orphans the value saved under the old name.
const std::string& rawValue(SessionKey key) {
    static const std::string review = "review_session";
    static const std::string given = "review_given";
    return key == SessionKey::reviewSessionKey ? review : given;
}

// Matches the exact text, so review_given yields reviewGiven and an unknown or empty string yields
// nothing. A new SessionKey must be added to this list to be found.
std::optional<SessionKey> sessionKeyFromRawValue(const std::string& text) {
    for (auto key : {SessionKey::reviewSessionKey, SessionKey::reviewGiven}) {
        if (rawValue(key) == text) return key;
    }
    return std::nullopt;
}

const std::string& rawValue(UserDefaultsKey key) {
    static const std::string count = "reviewWorthyActionCount";
    static const std::string version = "lastReviewRequestAppVersion";
    return key == UserDefaultsKey::reviewWorthyActionCount ? count : version;
}

const std::string& CommonConstants::launchCountKey() {
    static const std::string key = "LAUNCH_COUNT";
    return key;
}

const std::string& CommonConstants::shouldShowOnboardingKey() {
    static const std::string key = "SHOULD_SHOW_ONBOARDING";
    return key;
}

const std::string& CommonConstants::alreadyAskedForRatingKey() {
    static const std::string key = "IS_ALREADY_ASKED_FOR_RATING";
    return key;
}

const std::vector<std::string>& CommonConstants::sessionKeys() {
    static const std::vector<std::string> keys{rawValue(SessionKey::reviewSessionKey)};
    return keys;
}

const URL& CommonConstants::termsURL() {
    static const URL url = builtInURL("https://brellum.app/terms");
    return url;
}

const URL& CommonConstants::privacyPolicyURL() {
    static const URL url = builtInURL("https://brellum.app/privacy");
    return url;
}

const std::string& CommonConstants::supportEmail() {
    static const std::string address = "support@brellum.app";
    return address;
}

const std::string& CommonConstants::feedbackMailSubject() {
    static const std::string subject = "Feedback for Brellum iOS App";
    return subject;
}

CGFloat CommonConstants::screenWidth() { return firstScreenBounds().size.width; }

CGFloat CommonConstants::screenHeight() { return firstScreenBounds().size.height; }
