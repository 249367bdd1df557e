#pragma once
// Constants several screens share: the shell's user-defaults keys, the per-launch session
// keys, the built-in web addresses, the support mail and the screen size at first use.

#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/Foundation/URL.h"

#include <optional>
#include <string>
#include <vector>

// The per-launch session flags, stored in the standard user defaults under their raw values.
enum class SessionKey { reviewSessionKey, reviewGiven };

const std::string& rawValue(SessionKey key);
std::optional<SessionKey> sessionKeyFromRawValue(const std::string& rawValue);

// Review bookkeeping keys the platform extension declares; nothing reads or writes them.
enum class UserDefaultsKey { reviewWorthyActionCount, lastReviewRequestAppVersion };
const std::string& rawValue(UserDefaultsKey key);

// A namespace without members, kept for the review helpers that may join it.
struct AppStoreReviewManager {
    AppStoreReviewManager() = delete;
};

class CommonConstants {
public:
    CommonConstants() = delete;

    static const std::string& launchCountKey();
    static const std::string& shouldShowOnboardingKey();
    static const std::string& alreadyAskedForRatingKey();
    // Reset to false at every launch.
    static const std::vector<std::string>& sessionKeys();

    static const URL& termsURL();
    static const URL& privacyPolicyURL();
    static const std::string& supportEmail();
    static const std::string& feedbackMailSubject();

    // The main screen's bounds at first use; a later rotation does not change them.
    static CGFloat screenWidth();
    static CGFloat screenHeight();
};
