#pragma once
// The shell's persistent Boolean flags, the free-storage checks before saving, and the
// once-per-launch review request.

#include <cstdint>
#include <string>

class CommonUtils {
public:
    static CommonUtils& shared();

    void setFlag(const std::string& key);
    void clearFlag(const std::string& key);
    // False when the key is absent or holds something other than a Boolean.
    bool flagValue(const std::string& key) const;
    bool shouldShowOnboarding() const;

    // The documents volume has more than 200 MiB free; false when it cannot be read.
    bool hasEnoughFreeSpace() const;
    // Free space of the home folder's volume in whole MiB; 0 (with a console line) on failure.
    std::int64_t freeDiskSpaceInMB() const;
    static bool exceedsRequiredFreeSpace(std::uint64_t freeBytes);

    // At most once per launch: the platform's prompt or the application's card, at random.
    void requestReviewIfNeeded();
    // Consumes the guard: true only for the first call of a launch.
    bool shouldAskForRating();
    void requestReview();

private:
    CommonUtils() = default;
};
