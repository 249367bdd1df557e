/*
 * Keeps one process-wide record of audio category and activation, with a mutex around each read
 * and write of it.
 */
#include "Platform/AVFoundation/AVAudioSession.h"

std::shared_ptr<AVAudioSession> AVAudioSession::sharedInstance() {
    static const auto session = std::make_shared<AVAudioSession>();
    return session;
}

AVAudioSessionCategory AVAudioSession::category() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return category_;
}

bool AVAudioSession::setCategory(const AVAudioSessionCategory& category, std::string* error) {
    // Checked before the lock is taken; a refused category leaves the stored one as it was.
    if (category != AVAudioSessionCategoryAmbient && category != AVAudioSessionCategorySoloAmbient &&
        category != AVAudioSessionCategoryPlayback) {
        if (error) *error = "The operation couldn't be completed. (unknown audio session category " + category + ")";
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    category_ = category;
    return true;
}

bool AVAudioSession::isActive() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return active_;
}

// Succeeds for either value, so the error string is never written.
bool AVAudioSession::setActive(bool active, std::string*) {
    std::lock_guard<std::mutex> lock(mutex_);
    active_ = active;
    return true;
}

void AVAudioSession::resetForTesting() {
    std::lock_guard<std::mutex> lock(mutex_);
    // The same values a new session starts with, needed because the shared instance outlives a
    // single test.
    category_ = AVAudioSessionCategorySoloAmbient;
    active_ = false;
}
