#pragma once
// Keeps a queue player looping over a time range of a template item: the queue holds a few
// replicas that end at the range's end, and each one that finishes is rewound and queued again.

#include <memory>
#include <vector>

#include "Platform/AVFoundation/AVQueuePlayer.h"

enum class AVPlayerLooperStatus { unknown = 0, ready = 1, failed = 2, cancelled = 3 };

class AVPlayerLooper {
public:
    // An invalid range loops the whole item.
    AVPlayerLooper(std::shared_ptr<AVQueuePlayer> player, const std::shared_ptr<AVPlayerItem>& templateItem,
                   CMTimeRange timeRange = {kCMTimeInvalid, kCMTimeInvalid});
    ~AVPlayerLooper();
    AVPlayerLooper(const AVPlayerLooper&) = delete;
    AVPlayerLooper& operator=(const AVPlayerLooper&) = delete;
    static std::shared_ptr<AVPlayerLooper> playerLooperWithPlayer(std::shared_ptr<AVQueuePlayer> player,
                                                                 const std::shared_ptr<AVPlayerItem>& templateItem,
                                                                 CMTimeRange timeRange) {
        return std::make_shared<AVPlayerLooper>(std::move(player), templateItem, timeRange);
    }

    AVPlayerLooperStatus status() const;
    int loopCount() const { return loopCount_; }
    const std::vector<std::shared_ptr<AVPlayerItem>>& loopingPlayerItems() const { return replicas_; }
    // Stops requeueing; what is queued plays out.
    void disableLooping();

private:
    void requeue(const std::shared_ptr<AVPlayerItem>& item);

    std::weak_ptr<AVQueuePlayer> player_;
    std::vector<std::shared_ptr<AVPlayerItem>> replicas_;
    double start_ = 0;
    int loopCount_ = 0;
    bool looping_ = true;
};
