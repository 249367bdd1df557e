#pragma once
// The shared audio session. Record-only: the stand-in plays nothing through the system,
// so it keeps the category and activation the application asked for.

#include <memory>
#include <mutex>
#include <string>

using AVAudioSessionCategory = std::string;
inline const AVAudioSessionCategory AVAudioSessionCategoryAmbient = "AVAudioSessionCategoryAmbient";
inline const AVAudioSessionCategory AVAudioSessionCategorySoloAmbient = "AVAudioSessionCategorySoloAmbient";
inline const AVAudioSessionCategory AVAudioSessionCategoryPlayback = "AVAudioSessionCategoryPlayback";

class AVAudioSession {
public:
    static std::shared_ptr<AVAudioSession> sharedInstance();

    AVAudioSessionCategory category() const;
    // False, with the reason in error, for a category the session does not know.
    bool setCategory(const AVAudioSessionCategory& category, std::string* error = nullptr);
    bool isActive() const;
    bool setActive(bool active, std::string* error = nullptr);

    void resetForTesting();

private:
    mutable std::mutex mutex_;
    AVAudioSessionCategory category_ = AVAudioSessionCategorySoloAmbient;
    bool active_ = false;
};
