/*
 * Checks that a queue of items plays through as one timeline and that a looper repeats a range of
 * a template item without overrunning it. Each test lets the items load with runUntilIdle, plays,
 * advances the clock by a set amount, and compares the position, the queue and the loop count with
 * simple sums over the clip length. Frames are told apart by their red level, as the clip fixture
 * paints them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ClipFixture.h"
#include "Platform/AVFoundation/AVPlayerLayer.h"
#include "Platform/AVFoundation/AVPlayerLooper.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/NotificationCenter.h"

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
    // 0.5 s finish the first item and the remaining 0.2 s must go to the second, in the same
    // advance.
    RunLoop::main().advance(0.7);
    EXPECT_EQ(player->currentItem(), second);
    EXPECT_NEAR(seconds(*player), 0.2, 1e-6);
    EXPECT_EQ(finished, std::vector<std::shared_ptr<AVPlayerItem>>{first});
    // 1.2 s in all is past both clips, so the queue is empty and there is no current item left.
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
    // The looper fills the queue with three items, and the one playing is not the template. The
    // count is the same again after two loops, so played items are replaced.
    EXPECT_EQ(player->items().size(), 3u);
    EXPECT_NE(player->currentItem(), templateItem);
    EXPECT_EQ(looper->status(), AVPlayerLooperStatus::ready);

    player->play();
    int lastRed = 0;
    // Small steps look at each 50 ms frame several times, so a frame shown briefly past the end of
    // the range would be caught.
    for (int step = 0; step < 250; ++step) {  // 2.5 s in 10 ms steps
        RunLoop::main().advance(0.01);
        EXPECT_LT(seconds(*player), 0.93 + 1e-9);
        // Red rises with the frame index, so the highest level seen tells the latest frame that
        // was shown.
        lastRed = std::max(lastRed, static_cast<int>(layer->contents()->row(24)[32 * 4]));
    }
    // Loops end at 0.93 and 1.86 s. A third would need 2.79 s, so two are complete and the
    // position is 2.5 - 1.86 = 0.64 s.
    EXPECT_EQ(looper->loopCount(), 2);
    EXPECT_NEAR(seconds(*player), 2.5 - 2 * 0.93, 1e-6);
    EXPECT_EQ(player->items().size(), 3u);
    // Frame 18 (0.90 s) is the last one shown; frame 19 lies past the loop's end.
    EXPECT_NEAR(lastRed, ClipFixture::redOf(18), 4);

    looper->disableLooping();
    EXPECT_EQ(looper->status(), AVPlayerLooperStatus::cancelled);
}

// Covers ranges that give the looper no usable stretch of the item: one computed from an unknown
// length, one lying outside the clip. Neither may turn into endless looping.
TEST(AVPlayerLooperTest, NeverLoopsAnItemWithNothingToPlay) {
    struct Case {
        const char* what;
        std::string container;
        // From the template's length as known when the looper is made, as the landing screen does.
        std::function<CMTimeRange(const AVAsset&)> range;
        int loops;  // in 2.5 s of a 1 s clip
    };
    const Case cases[] = {
        {"a range made before the length is known (it loops the whole item once that is)", "avi",
         [](const AVAsset& asset) {
             // The length of an avi is not valid before loading, so the subtraction works on NaN
             // and the range has no usable duration. The whole 1 s clip is then looped, which
             // completes twice in 2.5 s.
             const CMTime duration = asset.duration();
             return CMTimeRangeMake(kCMTimeZero,
                                    CMTimeMakeWithSeconds(CMTimeGetSeconds(duration) - 0.07, duration.timescale));
         },
         2},
        {"a range past the item's end", "mp4",
         [](const AVAsset&) { return CMTimeRangeMake(CMTimeMakeWithSeconds(5, 600), CMTimeMakeWithSeconds(1, 600)); },
         0},
    };
    for (const Case& c : cases) {
        auto templateItem = AVPlayerItem::playerItemWithURL(ClipFixture::make("empty-loop", 20, c.container));
        auto player = std::make_shared<AVQueuePlayer>(templateItem);
        // The range is computed before the run loop turns, while the avi template is still
        // unloaded; loading first would give an ordinary range and miss the case.
        auto looper = std::make_shared<AVPlayerLooper>(player, templateItem, c.range(*templateItem->asset()));
        // An item that ends as it starts would loop without end at one moment of the clock:
        // past this many ends the looping is stopped, so that the test ends and tells.
        int ends = 0;
        // No object is given, so ends of any item count. The looper plays items other than the
        // template, and a filter on the template would miss them.
        auto token = NotificationCenter::defaultCenter().addObserver(
            AVPlayerItemDidPlayToEndTimeNotification, nullptr, nullptr, [&](const Notification&) {
                if (++ends > 50) looper->disableLooping();
            });
        RunLoop::main().runUntilIdle();
        player->play();
        RunLoop::main().advance(2.5);
        EXPECT_LE(ends, 3) << c.what;
        EXPECT_EQ(looper->loopCount(), c.loops) << c.what;
        NotificationCenter::defaultCenter().removeObserver(token);
    }
}

}  // namespace
