#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "ClipFixture.h"
#include "Platform/AVFoundation/AVPlayer.h"
#include "Platform/AVFoundation/AVPlayerItemOutput.h"
#include "Platform/AVFoundation/AVPlayerLayer.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/RunLoop.h"

namespace {

RunLoop& loop() { return RunLoop::main(); }

struct Recorder : NSKeyValueObserving {
    std::vector<int> statuses;
    void observeValueForKeyPath(const std::string&, const void* object, const NSKeyValueChange&, void*) override {
        statuses.push_back(static_cast<int>(static_cast<const AVPlayerItem*>(object)->status()));
    }
};

// The red level of the centre pixel of a picture in the native RGBA layout.
int redAt(const CGImage& image) { return image.row(image.height() / 2)[image.width() / 2 * 4]; }

std::shared_ptr<AVPlayer> readyPlayer(const URL& url) {
    auto player = AVPlayer::playerWithURL(url);
    loop().runUntilIdle();
    return player;
}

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
    for (const Case& c : {Case{ClipFixture::make("status"), AVPlayerItemStatus::readyToPlay},
                          Case{URL::fileURL("/nonexistent/clip.mp4"), AVPlayerItemStatus::failed}}) {
        auto item = AVPlayerItem::playerItemWithURL(c.url);
        auto recorder = std::make_shared<Recorder>();
        item->addObserver(recorder, "status", NSKeyValueObservingOptionNone, nullptr);
        auto player = AVPlayer::playerWithPlayerItem(item);
        EXPECT_EQ(item->status(), AVPlayerItemStatus::unknown);
        EXPECT_FALSE(item->duration().isValid());
        loop().runUntilIdle();
        EXPECT_EQ(item->status(), c.expected);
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
    loop().runUntilIdle();
    ASSERT_TRUE(layer->isReadyForDisplay());
    EXPECT_NEAR(redAt(*layer->contents()), ClipFixture::redOf(0), 4);

    int ends = 0;
    auto token = NotificationCenter::defaultCenter().addObserver(AVPlayerItemDidPlayToEndTimeNotification,
                                                                 player->currentItem().get(), nullptr,
                                                                 [&](const Notification&) { ++ends; });
    player->play();
    loop().advance(0.52);
    EXPECT_NEAR(CMTimeGetSeconds(player->currentTime()), 0.52, 1e-6);
    EXPECT_NEAR(redAt(*layer->contents()), ClipFixture::redOf(10), 4);

    loop().advance(1.0);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(player->rate(), 0);
    EXPECT_DOUBLE_EQ(CMTimeGetSeconds(player->currentTime()), 1.0);
    EXPECT_NEAR(redAt(*layer->contents()), ClipFixture::redOf(19), 4);
    NotificationCenter::defaultCenter().removeObserver(token);
}

TEST(AVPlayerTest, SeeksExactlyOrToTheFrameStartAndCompletesLater) {
    auto player = readyPlayer(ClipFixture::make("seek", 20));
    std::vector<bool> completions;
    player->seekToTime(CMTimeMakeWithSeconds(0.33, 600), kCMTimeZero, kCMTimeZero,
                       [&](bool finished) { completions.push_back(finished); });
    EXPECT_NEAR(CMTimeGetSeconds(player->currentTime()), 0.33, 1e-6);
    EXPECT_TRUE(completions.empty());
    loop().runUntilIdle();
    EXPECT_EQ(completions, std::vector<bool>{true});
    player->seekToTime(CMTimeMakeWithSeconds(0.33, 600));
    EXPECT_NEAR(CMTimeGetSeconds(player->currentTime()), 0.30, 1e-6);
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
    for (std::size_t i = 2; i < ticks.size(); ++i) EXPECT_NEAR(ticks[i], 0.1 * (i - 1), 1e-6);
    player->removeTimeObserver(token);
    loop().advance(0.3);
    loop().runUntilIdle();
    EXPECT_EQ(ticks.size(), 6u);
}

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
        const CMTime time = CMTimeMakeWithSeconds(frame / ClipFixture::kFrameRate + 0.01, 600);
        EXPECT_FALSE(output->hasNewPixelBufferForItemTime(time));  // asked of the worker
        EXPECT_EQ(output->copyPixelBufferForItemTime(time), nullptr);
        loop().runUntilIdle();
        EXPECT_TRUE(output->hasNewPixelBufferForItemTime(time));
        auto buffer = output->copyPixelBufferForItemTime(time);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->pixelFormatType(), kCVPixelFormatType_32BGRA);
        EXPECT_EQ(buffer->width(), 64u);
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
    EXPECT_EQ(CMTimeCompare(kCMTimeInvalid, kCMTimeZero), -1);
    EXPECT_DOUBLE_EQ(CMTimeGetSeconds(CMTimeRangeGetEnd(CMTimeRangeMake(CMTimeMake(1, 1), CMTimeMake(300, 600)))), 1.5);
}

}  // namespace
