#include "Platform/AVFoundation/AVPlayerLooper.h"

#include <algorithm>
#include <cmath>

namespace {
// Enough replicas that the next is always queued and read while one plays.
constexpr int kReplicaCount = 3;
}  // namespace

AVPlayerLooper::AVPlayerLooper(std::shared_ptr<AVQueuePlayer> player, const std::shared_ptr<AVPlayerItem>& templateItem,
                               CMTimeRange timeRange)
    : player_(player) {
    if (!player || !templateItem) return;
    const double start = CMTimeGetSeconds(timeRange.start);
    start_ = std::isfinite(start) ? std::max(start, 0.0) : 0;
    CMTime end = CMTimeRangeGetEnd(timeRange);
    // A range that ends where it starts was made from a length not known yet (0 before the item
    // loads): the whole item loops instead, once its length is known.
    if (end.isValid() && CMTimeGetSeconds(end) <= start_) end = kCMTimeInvalid;
    player->removeAllItems();
    for (int i = 0; i < kReplicaCount; ++i) {
        auto replica = std::make_shared<AVPlayerItem>(templateItem->asset());
        replica->forwardPlaybackEndTime = end;
        replica->videoComposition = templateItem->videoComposition;
        replica->audioMix = templateItem->audioMix;
        replica->setStoredSeconds(start_);
        replicas_.push_back(replica);
        player->insertItem(replica, nullptr);
    }
    AVPlayerLooper* self = this;
    player->itemDidFinish = [self](const std::shared_ptr<AVPlayerItem>& item) { self->requeue(item); };
}

AVPlayerLooper::~AVPlayerLooper() { disableLooping(); }

AVPlayerLooperStatus AVPlayerLooper::status() const {
    if (!looping_) return AVPlayerLooperStatus::cancelled;
    if (replicas_.empty()) return AVPlayerLooperStatus::failed;
    switch (replicas_.front()->status()) {
    case AVPlayerItemStatus::readyToPlay: return AVPlayerLooperStatus::ready;
    case AVPlayerItemStatus::failed: return AVPlayerLooperStatus::failed;
    default: return AVPlayerLooperStatus::unknown;
    }
}

void AVPlayerLooper::disableLooping() {
    looping_ = false;
    if (auto player = player_.lock()) player->itemDidFinish = nullptr;
}

void AVPlayerLooper::requeue(const std::shared_ptr<AVPlayerItem>& item) {
    if (!looping_ || std::find(replicas_.begin(), replicas_.end(), item) == replicas_.end()) return;
    auto player = player_.lock();
    // An item with nothing to play would come round again at once, without end.
    if (!player || item->endSeconds() <= start_) return;
    ++loopCount_;
    item->setStoredSeconds(start_);
    player->insertItem(item, nullptr);
}
