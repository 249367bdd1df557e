/*
 * Keeps a list of items whose front is the one playing, and passes a new front, or null for an
 * empty list, to the base player through makeCurrent. Under the advance action an ended item
 * leaves the list, the next takes over, and then itemDidFinish is called.
 */
#include "Platform/AVFoundation/AVQueuePlayer.h"

#include <algorithm>

AVQueuePlayer::AVQueuePlayer(std::vector<std::shared_ptr<AVPlayerItem>> items) {
    actionAtItemEnd = AVPlayerActionAtItemEnd::advance;
    for (auto& item : items) insertItem(std::move(item), nullptr);
}

AVQueuePlayer::AVQueuePlayer(std::shared_ptr<AVPlayerItem> item)
    : AVQueuePlayer(std::vector<std::shared_ptr<AVPlayerItem>>{std::move(item)}) {}

void AVQueuePlayer::insertItem(std::shared_ptr<AVPlayerItem> item, const std::shared_ptr<AVPlayerItem>& after) {
    if (!item || std::find(items_.begin(), items_.end(), item) != items_.end()) return;
    auto position = after ? std::find(items_.begin(), items_.end(), after) : items_.end();
    // An `after` that is not queued leaves the position at the end, so the item is appended. With
    // A, B, C queued, inserting X after B gives A, B, X, C.
    if (position != items_.end()) ++position;
    items_.insert(position, item);
    // Queued items are read ahead so that the next one is ready when its turn comes.
    item->load();
    if (items_.size() == 1) makeCurrent(items_.front());
}

void AVQueuePlayer::removeItem(const std::shared_ptr<AVPlayerItem>& item) {
    auto found = std::find(items_.begin(), items_.end(), item);
    if (found == items_.end()) return;
    // Worked out before the erase, which invalidates the iterator.
    const bool wasCurrent = found == items_.begin();
    items_.erase(found);
    if (wasCurrent) makeCurrent(items_.empty() ? nullptr : items_.front());
}

void AVQueuePlayer::removeAllItems() {
    items_.clear();
    makeCurrent(nullptr);
}

void AVQueuePlayer::advanceToNextItem() {
    if (items_.empty()) return;
    items_.erase(items_.begin());
    makeCurrent(items_.empty() ? nullptr : items_.front());
}

void AVQueuePlayer::replaceCurrentItemWithPlayerItem(std::shared_ptr<AVPlayerItem> item) {
    // Only the front is exchanged: A, B, C becomes X, B, C, or B, C when the new item is null.
    if (!items_.empty()) items_.erase(items_.begin());
    if (item) items_.insert(items_.begin(), item);
    makeCurrent(items_.empty() ? nullptr : items_.front());
}

void AVQueuePlayer::itemDidReachEnd() {
    if (actionAtItemEnd != AVPlayerActionAtItemEnd::advance) {
        AVPlayer::itemDidReachEnd();
        return;
    }
    auto ended = currentItem();
    advanceToNextItem();
    // Called last, when the ended item is off the list and insertItem would no longer refuse it as
    // a duplicate. If it was the sole item, queueing it again makes it current at once.
    if (itemDidFinish && ended) itemDidFinish(ended);
}
