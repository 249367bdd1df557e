/*
 * Reads and writes Boolean flags in the standard user defaults, measures free storage, and decides
 * when to ask for a review. The review guard is one of those stored flags: it is set at the first
 * request and cleared by the launch sequence in AppDelegate, so it holds for one run.
 */
#include "Src/Shell/CommonUtils.h"

#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Src/Shell/CommonConstants.h"
#include "Src/Shell/ReviewManager.h"
#include "Src/Shell/UIApplicationVisibleScreen.h"

#include <random>

namespace {
constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr std::uint64_t kRequiredFreeMiB = 200;
}  // namespace

CommonUtils& CommonUtils::shared() {
    static CommonUtils instance;
    return instance;
}

void CommonUtils::setFlag(const std::string& key) { UserDefaults::standard()->set(true, key); }

void CommonUtils::clearFlag(const std::string& key) { UserDefaults::standard()->set(false, key); }

bool CommonUtils::flagValue(const std::string& key) const {
    auto value = UserDefaults::standard()->objectForKey(key);
    if (!value) return false;
    const bool* flag = value->boolean();
    return flag && *flag;
}

bool CommonUtils::shouldShowOnboarding() const {
    return UserDefaults::standard()->boolForKey(CommonConstants::shouldShowOnboardingKey());
}

// A missing documents folder gives an empty path, and unreadable attributes count as 0 free bytes,
// which gives false.
bool CommonUtils::hasEnoughFreeSpace() const {
    auto urls = FileManager::defaultManager().urls(SearchPathDirectory::documentDirectory);
    const std::string path = urls.empty() ? std::string() : urls.back().path();
    auto attributes = FileManager::defaultManager().attributesOfFileSystem(path);
    return exceedsRequiredFreeSpace(attributes ? attributes->systemFreeSize : 0);
}

// With the strict comparison the least accepted amount is 201 MiB, or 210763776 bytes.
bool CommonUtils::exceedsRequiredFreeSpace(std::uint64_t freeBytes) {
    // Whole MiB, rounded down: 200 MiB and a few bytes is still not enough.
    return freeBytes / 1024 / 1024 > kRequiredFreeMiB;
}

std::int64_t CommonUtils::freeDiskSpaceInMB() const {
    std::string error;
    auto attributes = FileManager::defaultManager().attributesOfFileSystem(
        FileManager::defaultManager().homeDirectory(), &error);
    if (!attributes) {
        Log::print("Error is " + error);
        return 0;
    }
    return static_cast<std::int64_t>(attributes->systemFreeSize) / static_cast<std::int64_t>(kMiB);
}

// The guard is spent before the even draw between the two prompts, so a prompt that fails to
// appear isn't retried in this launch.
void CommonUtils::requestReviewIfNeeded() {
    if (!shouldAskForRating()) return;
    static std::random_device source;
    if (std::bernoulli_distribution(0.5)(source)) {
        requestReviewInCurrentScene();
    } else {
        ReviewManager::showReviewPrompt();
    }
}

bool CommonUtils::shouldAskForRating() {
    auto defaults = UserDefaults::standard();
    if (defaults->boolForKey(CommonConstants::alreadyAskedForRatingKey())) return false;
    defaults->set(true, CommonConstants::alreadyAskedForRatingKey());
    return true;
}

// Neither checks nor sets the guard, so a direct request leaves the automatic one available.
void CommonUtils::requestReview() { requestReviewInCurrentScene(); }
