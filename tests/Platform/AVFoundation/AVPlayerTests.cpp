/*
 * Checks playback against short clips whose red level gives the frame index, so a pixel of the
 * layer or of an output buffer tells which frame is on show. The tests step the main run loop by
 * hand: runUntilIdle lets loads, frames and callbacks arrive, and advance moves the clock by a
 * chosen amount. Where a frame has to be late, a WorkerHold blocks the workers, and the test
 * reports what it handed over before it turns the loop again. Expected positions follow from 20
 * frames a second, so 0.52 s falls in frame 10.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

#include "ClipFixture.h"
#include "WorkerHold.h"
#include "Platform/AVFoundation/AVPlayer.h"
#include "Platform/AVFoundation/AVPlayerItemOutput.h"
#include "Platform/AVFoundation/AVPlayerLayer.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/RunLoop.h"

namespace {

RunLoop& loop() { return RunLoop::main(); }

// Keeps the status read from the item itself, not from the change record, so a test sees what an
// observer would find on asking at that moment. The cast means it may be registered on an
// AVPlayerItem and on nothing else.
struct Recorder : NSKeyValueObserving {
    std::vector<int> statuses;
    void observeValueForKeyPath(const std::string&, const void* object, const NSKeyValueChange&, void*) override {
        statuses.push_back(static_cast<int>(static_cast<const AVPlayerItem*>(object)->status()));
    }
};

// The red level of the centre pixel of a picture in the native RGBA layout.
int redAt(const CGImage& image) { return image.row(image.height() / 2)[image.width() / 2 * 4]; }

// Turning the loop until idle lets the item finish loading, so the callers start from a known
// length and can seek or play at once.
std::shared_ptr<AVPlayer> readyPlayer(const URL& url) {
    auto player = AVPlayer::playerWithURL(url);
    loop().runUntilIdle();
    return player;
}

// Nothing turns the run loop here: an mp4 has to give its length and size straight from the file.
// 20 frames at 20 a second make 1 s.
TEST(AVAssetTest, DescribesTheClipFromItsFile) {
    auto asset = AVURLAsset::URLAssetWithURL(ClipFixture::make("describe", 20));
    EXPECT_TRUE(asset->isPlayable());
    EXPECT_DOUBLE_EQ(CMTimeGetSeconds(asset->duration()), 1.0);
    EXPECT_EQ(asset->duration().timescale, 600);
    EXPECT_EQ(asset->naturalSize().width, 64);
    EXPECT_EQ(asset->naturalSize().height, 48);
}

TEST(AVPlayerItemTest, StatusTurnsReadyOrFailedOnTheMainQueueAndIsObserved) {
    struct Case {
        URL url;
        AVPlayerItemStatus expected;
    };
    // The second path does not exist, so the same steps run once to success and once to failure.
    for (const Case& c : {Case{ClipFixture::make("status"), AVPlayerItemStatus::readyToPlay},
                          Case{URL::fileURL("/nonexistent/clip.mp4"), AVPlayerItemStatus::failed}}) {
        auto item = AVPlayerItem::playerItemWithURL(c.url);
        auto recorder = std::make_shared<Recorder>();
        item->addObserver(recorder, "status", NSKeyValueObservingOptionNone, nullptr);
        auto player = AVPlayer::playerWithPlayerItem(item);
        // The outcome is delivered through the run loop, which has not turned yet, so both cases
        // still read unknown and have no valid duration.
        EXPECT_EQ(item->status(), AVPlayerItemStatus::unknown);
        EXPECT_FALSE(item->duration().isValid());
        loop().runUntilIdle();
        EXPECT_EQ(item->status(), c.expected);
        // Comparing the whole vector also proves that the observer was told once, with no repeat
        // and no stop at another status.
        EXPECT_EQ(recorder->statuses, std::vector<int>{static_cast<int>(c.expected)});
        EXPECT_EQ(item->error().has_value(), c.expected == AVPlayerItemStatus::failed);
        item->removeObserver(recorder.get(), "status", nullptr);
        EXPECT_EQ(item->observationCount(), 0u);
    }
}

TEST(AVPlayerTest, PlaysAlongTheClockShowsFramesAndPausesAtTheEnd) {
    auto player = readyPlayer(ClipFixture::make("play", 20));
    auto layer = AVPlayerLayer::playerLayerWithPlayer(player);
    // Frames are made on the item's worker, never on the main thread.
    EXPECT_FALSE(layer->isReadyForDisplay());
    // The player was ready before the layer existed, so this second turn is for the layer's own
    // request for frame 0.
    loop().runUntilIdle();
    ASSERT_TRUE(layer->isReadyForDisplay());
    EXPECT_NEAR(redAt(*layer->contents()), ClipFixture::redOf(0), 4);

    int ends = 0;
    // The block refers to a local counter, so the token is kept and removed before the test ends.
    auto token = NotificationCenter::defaultCenter().addObserver(AVPlayerItemDidPlayToEndTimeNotification,
                                                                 player->currentItem().get(), nullptr,
                                                                 [&](const Notification&) { ++ends; });
    player->play();
    loop().advance(0.52);
    EXPECT_NEAR(CMTimeGetSeconds(player->currentTime()), 0.52, 1e-6);
    // 0.52 * 20 is 10.4, which lies within frame 10, and redOf(10) is 120. Neighbouring frames
    // differ by 10, so a tolerance of 4 cannot mistake one for another.
    EXPECT_NEAR(redAt(*layer->contents()), ClipFixture::redOf(10), 4);

    // The clock goes to 1.52 s, past the end of the clip. The time must stop at exactly 1.0 with
    // the rate at 0, and the last frame stays on show.
    loop().advance(1.0);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(player->rate(), 0);
    EXPECT_DOUBLE_EQ(CMTimeGetSeconds(player->currentTime()), 1.0);
    EXPECT_NEAR(redAt(*layer->contents()), ClipFixture::redOf(19), 4);
    NotificationCenter::defaultCenter().removeObserver(token);
}

double seconds(const AVPlayer& player) { return CMTimeGetSeconds(player.currentTime()); }

// Counts the end notifications of one item for as long as it lives. The block holds this, so the
// counter has to stay where it was built, and the destructor unregisters before the count goes
// away.
struct EndCount {
    explicit EndCount(const AVPlayerItem* item)
        : token(NotificationCenter::defaultCenter().addObserver(AVPlayerItemDidPlayToEndTimeNotification, item, nullptr,
                                                                [this](const Notification&) { ++ends; })) {}
    ~EndCount() { NotificationCenter::defaultCenter().removeObserver(token); }
    int ends = 0;
    std::shared_ptr<NotificationObserverToken> token;
};

TEST(AVPlayerTest, InAWindowTheTimeHoldsUntilTheFirstFrameIsMadeThenRunsFromThere) {
    auto player = readyPlayer(ClipFixture::make("held", 20));  // 1 s
    std::vector<double> ticks;
    auto token = player->addPeriodicTimeObserverForInterval(CMTimeMakeWithSeconds(0.1, 600), DispatchQueue::main(),
                                                            [&](CMTime time) { ticks.push_back(CMTimeGetSeconds(time)); });
    EndCount end(player->currentItem().get());
    // Taken after the player is ready, because loading may need the workers too. If an assertion
    // leaves the test early, the destructor still frees them.
    WorkerHold hold;
    auto layer = AVPlayerLayer::playerLayerWithPlayer(player);
    // Has to come before the loop is turned: the frame request sits behind the hold, and the loop
    // would otherwise wait for it.
    hold.handedOver();  // frame 0
    player->play();
    loop().runUntilIdle();
    const std::size_t told = ticks.size();  // where it stands, and the rate change

    // Two seconds would be enough to play the 1 s clip to its end. The time stays at 0 and no tick
    // or end is sent, yet the rate reads 1, since the player is still meant to be playing.
    loop().advance(2);
    EXPECT_EQ(seconds(*player), 0);
    EXPECT_EQ(player->rate(), 1);
    EXPECT_EQ(ticks.size(), told);
    EXPECT_EQ(end.ends, 0);
    EXPECT_FALSE(layer->isReadyForDisplay());

    hold.release();
    loop().runUntilIdle();
    ASSERT_TRUE(layer->isReadyForDisplay());
    EXPECT_NEAR(redAt(*layer->contents()), ClipFixture::redOf(0), 4);
    loop().advance(0.52);
    // The 2 s spent waiting are not made up: the time counts from the release, giving 0.52 and not
    // the end of the clip.
    EXPECT_NEAR(seconds(*player), 0.52, 1e-6);
    EXPECT_NEAR(redAt(*layer->contents()), ClipFixture::redOf(10), 4);
    // Five new ticks, at 0.1, 0.2, 0.3, 0.4 and 0.5 s.
    ASSERT_EQ(ticks.size(), told + 5);
    EXPECT_NEAR(ticks.back(), 0.5, 1e-6);
    loop().advance(0.5);
    EXPECT_EQ(end.ends, 1);
    EXPECT_DOUBLE_EQ(seconds(*player), 1.0);
    EXPECT_NEAR(redAt(*layer->contents()), ClipFixture::redOf(19), 4);
    player->removeTimeObserver(token);
}

TEST(AVPlayerTest, ASeekOrANewItemHoldsTheTimeAgainUntilItsFrameIsMade) {
    const URL url = ClipFixture::make("again", 20);
    using Change = std::function<void(AVPlayer&, const std::shared_ptr<AVPlayerItem>&)>;
    // One way to make the player need a new frame. The held time is where the change itself puts
    // it: 0.3 for the exact seek, 0.8 for the seek with default tolerance, as 0.83 * 20 = 16.6
    // falls in frame 16, and 0 for a new item.
    struct Case {
        const char* what;
        Change change;
        double heldAt;
    };
    const Case cases[] = {
        {"an exact seek", [](AVPlayer& player, const std::shared_ptr<AVPlayerItem>&) {
             player.seekToTime(CMTimeMakeWithSeconds(0.3, 600), kCMTimeZero, kCMTimeZero);
         }, 0.3},
        {"a seek to a frame", [](AVPlayer& player, const std::shared_ptr<AVPlayerItem>&) {
             player.seekToTime(CMTimeMakeWithSeconds(0.83, 600));
         }, 0.8},
        {"a new item", [](AVPlayer& player, const std::shared_ptr<AVPlayerItem>& next) {
             player.replaceCurrentItemWithPlayerItem(next);
         }, 0},
    };
    for (const Case& c : cases) {
        auto player = AVPlayer::playerWithURL(url);
        auto next = AVPlayerItem::playerItemWithURL(url);
        // Loaded ahead of the hold, so that after the swap the item lacks its first frame and
        // nothing else.
        next->load();
        loop().runUntilIdle();
        auto layer = AVPlayerLayer::playerLayerWithPlayer(player);
        player->play();
        loop().advance(0.5);
        ASSERT_NEAR(seconds(*player), 0.5, 1e-6) << c.what;
        // An item let go while held would hand its decoder back to the held worker.
        const auto first = player->currentItem();

        WorkerHold hold;
        c.change(*player, next);
        // Each change asks for a single frame, so one block is left off the count.
        hold.handedOver();
        loop().advance(1);
        EXPECT_NEAR(seconds(*player), c.heldAt, 1e-6) << c.what;
        hold.release();
        loop().runUntilIdle();
        // The small addend keeps a product that lands just under a whole number from being cut to
        // the frame before. The three cases give frames 6, 16 and 0.
        EXPECT_NEAR(redAt(*layer->contents()), ClipFixture::redOf(static_cast<int>(c.heldAt * 20 + 1e-6)), 4) << c.what;
        // A short step, so that even the case held at 0.8 stays before the end, at 0.95 s.
        loop().advance(0.15);
        EXPECT_NEAR(seconds(*player), c.heldAt + 0.15, 1e-6) << c.what;
    }
}

// The time waits for a frame when a layer in a window is there to show it. With no layer, or one
// outside a window, the item plays to its end although the workers are held throughout.
TEST(AVPlayerTest, WithoutALayerInAWindowTheTimeRunsWhileNoFrameCanBeMade) {
    const URL url = ClipFixture::make("unseen", 20);
    enum class Layer { none, outOfWindow, leavesWhileHeld };
    for (const Layer kind : {Layer::none, Layer::outOfWindow, Layer::leavesWhileHeld}) {
        SCOPED_TRACE(static_cast<int>(kind));
        auto player = readyPlayer(url);
        EndCount end(player->currentItem().get());
        std::shared_ptr<AVPlayerLayer> layer;
        WorkerHold hold;
        if (kind != Layer::none) {
            // Built without a player so that the window state can be set first; attaching the
            // player is what asks for the frame.
            layer = std::make_shared<AVPlayerLayer>();
            if (kind == Layer::outOfWindow) layer->setInWindow(false);
            layer->setPlayer(player);
            hold.handedOver();  // a new layer asks for the frame at once, window or not
        }
        player->play();
        if (kind == Layer::leavesWhileHeld) {
            loop().advance(0.3);
            ASSERT_EQ(seconds(*player), 0);  // held for frame 0
            layer->setInWindow(false);
            // Nothing waits to be seen any more: the time runs on from where it held.
        }
        // In the last case 0.3 s passed while held and does not count, so all three cases stand at
        // 0.5 here. Another 0.6 s then takes them past the end at 1 s.
        loop().advance(0.5);
        EXPECT_NEAR(seconds(*player), 0.5, 1e-6);
        loop().advance(0.6);
        EXPECT_EQ(end.ends, 1);
        // Lets the late frame arrive and the loop empty before the next round takes the workers
        // again.
        hold.release();
        loop().runUntilIdle();
    }
}

TEST(AVPlayerTest, SeeksExactlyOrToTheFrameStartAndCompletesLater) {
    auto player = readyPlayer(ClipFixture::make("seek", 20));
    std::vector<bool> completions;
    // Zero tolerance on both sides keeps the exact time, even in the middle of a frame. The new
    // time can be read at once, while the completion waits for the run loop.
    player->seekToTime(CMTimeMakeWithSeconds(0.33, 600), kCMTimeZero, kCMTimeZero,
                       [&](bool finished) { completions.push_back(finished); });
    EXPECT_NEAR(CMTimeGetSeconds(player->currentTime()), 0.33, 1e-6);
    EXPECT_TRUE(completions.empty());
    loop().runUntilIdle();
    EXPECT_EQ(completions, std::vector<bool>{true});
    // Without tolerances the seek settles on the start of the frame: 0.33 * 20 = 6.6, so frame 6,
    // at 0.30 s.
    player->seekToTime(CMTimeMakeWithSeconds(0.33, 600));
    EXPECT_NEAR(CMTimeGetSeconds(player->currentTime()), 0.30, 1e-6);
    // A target past the end is held to the length of the clip.
    player->seekToTime(CMTimeMakeWithSeconds(5, 600), kCMTimeZero, kCMTimeZero);
    EXPECT_DOUBLE_EQ(CMTimeGetSeconds(player->currentTime()), 1.0);
}

TEST(AVPlayerTest, PeriodicObserverTicksAtItsIntervalUntilRemoved) {
    auto player = readyPlayer(ClipFixture::make("ticks", 20));
    std::vector<double> ticks;
    auto token = player->addPeriodicTimeObserverForInterval(CMTimeMakeWithSeconds(0.1, 600), DispatchQueue::main(),
                                                            [&](CMTime time) { ticks.push_back(CMTimeGetSeconds(time)); });
    loop().runUntilIdle();
    ASSERT_EQ(ticks.size(), 1u);  // told at once of where it stands
    player->play();
    loop().advance(0.45);
    loop().runUntilIdle();
    // At the start of playback, then at 0.1, 0.2, 0.3 and 0.4.
    ASSERT_EQ(ticks.size(), 6u);
    // The first two entries are the tick on registration and the one on play, so entry 2 belongs
    // to 0.1 s and entry 5 to 0.4 s.
    for (std::size_t i = 2; i < ticks.size(); ++i) EXPECT_NEAR(ticks[i], 0.1 * (i - 1), 1e-6);
    player->removeTimeObserver(token);
    // This runs on to 0.75 s and would have passed three more intervals, at 0.5, 0.6 and 0.7.
    loop().advance(0.3);
    loop().runUntilIdle();
    EXPECT_EQ(ticks.size(), 6u);
}

// An output is polled: asking for a frame that is not there yet returns nothing but sets the
// worker going, and a later call finds it. Once copied, the same frame no longer counts as new.
TEST(AVPlayerItemVideoOutputTest, CopiesTheFrameAtAnItemTimeAsBGRA) {
    auto item = AVPlayerItem::playerItemWithURL(ClipFixture::make("output", 20));
    auto output = std::make_shared<AVPlayerItemVideoOutput>(
        AVPixelBufferAttributes{{kCVPixelBufferPixelFormatTypeKey, kCVPixelFormatType_32BGRA}});
    item->addOutput(output);
    EXPECT_EQ(output->copyPixelBufferForItemTime(kCMTimeZero), nullptr);  // not ready yet
    auto player = AVPlayer::playerWithPlayerItem(item);
    loop().runUntilIdle();
    EXPECT_EQ(output->copyPixelBufferForItemTime(kCMTimeInvalid), nullptr);
    for (int frame : {0, 7, 19}) {
        // The extra 0.01 s puts the time inside the frame and off its edge: frame 7 is asked for
        // at 0.36 s, and 0.36 * 20 = 7.2.
        const CMTime time = CMTimeMakeWithSeconds(frame / ClipFixture::kFrameRate + 0.01, 600);
        EXPECT_FALSE(output->hasNewPixelBufferForItemTime(time));  // asked of the worker
        EXPECT_EQ(output->copyPixelBufferForItemTime(time), nullptr);
        loop().runUntilIdle();
        EXPECT_TRUE(output->hasNewPixelBufferForItemTime(time));
        auto buffer = output->copyPixelBufferForItemTime(time);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->pixelFormatType(), kCVPixelFormatType_32BGRA);
        EXPECT_EQ(buffer->width(), 64u);
        // Row 24 and column 32 are the centre of a 64 by 48 picture. The row step comes from the
        // buffer, since rows may be padded. In BGRA, byte 2 is red and byte 0 is the fixture's
        // constant blue of 40.
        const std::uint8_t* centre = buffer->baseAddress() + buffer->bytesPerRow() * 24 + 32 * 4;
        EXPECT_NEAR(centre[2], ClipFixture::redOf(frame), 4) << "frame " << frame;
        EXPECT_NEAR(centre[0], 40, 4);
        EXPECT_FALSE(output->hasNewPixelBufferForItemTime(time));
    }
    item->removeOutput(output);
    EXPECT_EQ(output->copyPixelBufferForItemTime(kCMTimeZero), nullptr);
}

TEST(AVPlayerLayerTest, GravityPlacesTheFrame) {
    auto player = readyPlayer(ClipFixture::make("gravity", 4));
    auto layer = AVPlayerLayer::playerLayerWithPlayer(player);
    loop().runUntilIdle();
    layer->setBounds({{0, 0}, {128, 128}});
    // Expected places of a 64 by 48 frame in a 128 square. Fitting scales by 2 to 128 by 96 and
    // leaves (128 - 96) / 2 = 16 above. Filling scales by 128 / 48 to a width of about 170.67, so
    // it starts at (128 - 170.67) / 2, about -21.33. Plain resizing ignores the proportions.
    struct Case {
        AVLayerVideoGravity gravity;
        CGRect rect;
    };
    for (const Case& c : {Case{AVLayerVideoGravityResizeAspect, {{0, 16}, {128, 96}}},
                          Case{AVLayerVideoGravityResizeAspectFill, {{-21.333333333333343, 0}, {170.66666666666669, 128}}},
                          Case{AVLayerVideoGravityResize, {{0, 0}, {128, 128}}}}) {
        layer->setVideoGravity(c.gravity);
        const CGRect rect = layer->videoRect();
        EXPECT_NEAR(rect.origin.x, c.rect.origin.x, 1e-6) << c.gravity;
        EXPECT_NEAR(rect.origin.y, c.rect.origin.y, 1e-6) << c.gravity;
        EXPECT_NEAR(rect.size.width, c.rect.size.width, 1e-6) << c.gravity;
        EXPECT_NEAR(rect.size.height, c.rect.size.height, 1e-6) << c.gravity;
    }
    layer->setPlayer(nullptr);
    EXPECT_FALSE(layer->isReadyForDisplay());
}

TEST(CMTimeTest, ConvertsAndCompares) {
    EXPECT_DOUBLE_EQ(CMTimeGetSeconds(CMTimeMake(1800, 600)), 3.0);
    EXPECT_EQ(CMTimeMakeWithSeconds(0.07, 600).value, 42);
    EXPECT_TRUE(std::isnan(CMTimeGetSeconds(kCMTimeInvalid)));
    EXPECT_FALSE(CMTimeMake(1, 0).isValid());
    EXPECT_EQ(CMTimeCompare(CMTimeMake(1, 2), CMTimeMake(300, 600)), 0);
    // An invalid time sorts before zero, so comparisons still give an order when a length is
    // unknown.
    EXPECT_EQ(CMTimeCompare(kCMTimeInvalid, kCMTimeZero), -1);
    EXPECT_DOUBLE_EQ(CMTimeGetSeconds(CMTimeRangeGetEnd(CMTimeRangeMake(CMTimeMake(1, 1), CMTimeMake(300, 600)))), 1.5);
}

}  // namespace
