#include <gtest/gtest.h>

#include "ClipFixture.h"
#include "Platform/AVFoundation/AVPlayerLayer.h"
#include "Platform/AVFoundation/AVPlayerLooper.h"
#include "Platform/Dispatch/RunLoop.h"

namespace {

double seconds(const AVPlayer& player) { return CMTimeGetSeconds(player.currentTime()); }

TEST(AVQueuePlayerTest, GoesOnWithTheNextItemWithoutAGap) {
    const URL url = ClipFixture::make("queue", 10);  // 0.5 s each
    auto first = AVPlayerItem::playerItemWithURL(url), second = AVPlayerItem::playerItemWithURL(url);
    auto player = AVQueuePlayer::queuePlayerWithItems({first, second});
    RunLoop::main().runUntilIdle();
    std::vector<std::shared_ptr<AVPlayerItem>> finished;
    player->itemDidFinish = [&](const std::shared_ptr<AVPlayerItem>& item) { finished.push_back(item); };
    player->play();
    RunLoop::main().advance(0.7);
    EXPECT_EQ(player->currentItem(), second);
    EXPECT_NEAR(seconds(*player), 0.2, 1e-6);
    EXPECT_EQ(finished, std::vector<std::shared_ptr<AVPlayerItem>>{first});
    RunLoop::main().advance(0.5);
    EXPECT_EQ(player->currentItem(), nullptr);
    EXPECT_TRUE(player->items().empty());
}

TEST(AVPlayerLooperTest, LoopsOverItsRangeAndNeverShowsWhatLiesBeyond) {
    const URL url = ClipFixture::make("looped", 20);  // 1 s
    auto templateItem = AVPlayerItem::playerItemWithURL(url);
    auto player = std::make_shared<AVQueuePlayer>(templateItem);
    auto looper = AVPlayerLooper::playerLooperWithPlayer(
        player, templateItem, CMTimeRangeMake(kCMTimeZero, CMTimeMakeWithSeconds(0.93, 600)));
    auto layer = AVPlayerLayer::playerLayerWithPlayer(player);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(player->items().size(), 3u);
    EXPECT_NE(player->currentItem(), templateItem);
    EXPECT_EQ(looper->status(), AVPlayerLooperStatus::ready);

    player->play();
    int lastRed = 0;
    for (int step = 0; step < 250; ++step) {  // 2.5 s in 10 ms steps
        RunLoop::main().advance(0.01);
        EXPECT_LT(seconds(*player), 0.93 + 1e-9);
        lastRed = std::max(lastRed, static_cast<int>(layer->contents()->row(24)[32 * 4]));
    }
    EXPECT_EQ(looper->loopCount(), 2);
    EXPECT_NEAR(seconds(*player), 2.5 - 2 * 0.93, 1e-6);
    EXPECT_EQ(player->items().size(), 3u);
    // Frame 18 (0.90 s) is the last one shown; frame 19 lies past the loop's end.
    EXPECT_NEAR(lastRed, ClipFixture::redOf(18), 4);

    looper->disableLooping();
    EXPECT_EQ(looper->status(), AVPlayerLooperStatus::cancelled);
}

}  // namespace
