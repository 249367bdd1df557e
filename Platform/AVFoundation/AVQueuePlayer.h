#pragma once
// A player of a queue of items: at the end of one it goes on with the next without a gap.

#include <functional>
#include <memory>
#include <vector>

#include "Platform/AVFoundation/AVPlayer.h"

class AVQueuePlayer : public AVPlayer {
public:
    AVQueuePlayer() : AVQueuePlayer(std::vector<std::shared_ptr<AVPlayerItem>>{}) {}
    explicit AVQueuePlayer(std::vector<std::shared_ptr<AVPlayerItem>> items);
    explicit AVQueuePlayer(std::shared_ptr<AVPlayerItem> item);
    static std::shared_ptr<AVQueuePlayer> queuePlayerWithItems(std::vector<std::shared_ptr<AVPlayerItem>> items) {
        return std::make_shared<AVQueuePlayer>(std::move(items));
    }

    const std::vector<std::shared_ptr<AVPlayerItem>>& items() const { return items_; }
    // Appends when after is null; an item already queued is not queued twice.
    void insertItem(std::shared_ptr<AVPlayerItem> item, const std::shared_ptr<AVPlayerItem>& after);
    void removeItem(const std::shared_ptr<AVPlayerItem>& item);
    void removeAllItems();
    void advanceToNextItem();
    void replaceCurrentItemWithPlayerItem(std::shared_ptr<AVPlayerItem> item) override;

    // Told of every item that left the queue by playing to its end (loopers requeue it).
    std::function<void(const std::shared_ptr<AVPlayerItem>&)> itemDidFinish;

protected:
    void itemDidReachEnd() override;

private:
    std::vector<std::shared_ptr<AVPlayerItem>> items_;
};
