/*
 * Plays bundled clips in the video views and compares position, visibility and delegate calls at
 * chosen moments. Time moves when a test advances the main run loop through settle(), so the order
 * is to load, settle, act, settle and then look. The player tests build a view with its outlets in
 * a fixture whose delegate records calls, while the splash tests take a controller from its
 * storyboard and drive its appearance. Notifications, user defaults and the device idiom are
 * shared by the whole process, so the tests reach the views through them as the system would.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UIKit/UIDevice.h"
#include "Platform/UIKit/UIStoryboard.h"
#include "Src/Landing/BasePlayerView.h"
#include "Src/Landing/LoopVideoPlayer.h"
#include "Src/Landing/PlayerView.h"
#include "Src/Landing/VideoLaunchScreenVC.h"

namespace {

// The first drain lets work already queued, such as set-up or starting playback, take effect
// before the clock moves. The second runs what the elapsed time has queued. With 0 seconds the
// clock stays where it is.
void settle(double seconds = 0) {
    RunLoop::main().runUntilIdle();
    if (seconds > 0) RunLoop::main().advance(seconds);
    RunLoop::main().runUntilIdle();
}

// The clip must be in the main bundle, as the lookup result is dereferenced directly.
URL clip(const std::string& name) { return *Bundle::main().urlForResource(name, "mp4"); }
double now(const BasePlayerView& view) { return CMTimeGetSeconds(view.getCurrentTime()); }

// Records the delegate calls by name in one list, so a test can check their order and their
// repeats and not merely that they came.
struct Host : ViewControllerProtocol {
    std::vector<std::string> calls;
    void playerReachEnd() override { calls.push_back("playerReachEnd"); }
    void actionForPlayerReachEnd(BasePlayerView&) override { calls.push_back("actionForPlayerReachEnd"); }
    void appWillResignActive() override { calls.push_back("appWillResignActive"); }
    void appDidBecomeActive() override { calls.push_back("appDidBecomeActive"); }
};

// A player view as a nib makes it, with its play button and progress bar.
struct PlayerFixture {
    // Gives the view a superview, so that leaving the hierarchy can be observed.
    std::shared_ptr<UIView> container = std::make_shared<UIView>(CGRect{{0, 0}, {200, 300}});
    std::shared_ptr<BasePlayerView> view = std::make_shared<BasePlayerView>(CGRect{{0, 0}, {200, 300}});
    std::shared_ptr<UIButton> button = std::make_shared<UIButton>(CGRect{});
    std::shared_ptr<PlayerTimeLabel> start = std::make_shared<PlayerTimeLabel>(CGRect{});
    std::shared_ptr<PlayerTimeLabel> end = std::make_shared<PlayerTimeLabel>(CGRect{});
    // At 100 points wide, the width of the filled part reads as a percentage of the clip.
    std::shared_ptr<UIView> track = std::make_shared<UIView>(CGRect{{0, 0}, {100, 4}});
    std::shared_ptr<UIView> filled = std::make_shared<UIView>(CGRect{{0, 0}, {0, 4}});
    std::shared_ptr<Host> host = std::make_shared<Host>();

    PlayerFixture() {
        container->addSubview(view);
        view->playButton = button;
        view->lblSeekTimeStart = start;
        view->lblSeekTimeEnd = end;
        view->progressBackgroundView = track;
        view->progressForgroundView = filled;
        // The outlets are connected before this call, the order in which a nib loads, so the view
        // can set them up here.
        view->awakeFromNib();
        view->viewCtrlDelegate = host;
    }
    // Passing true also puts the new player on the view's layer. Settling afterwards lets the
    // item's status arrive before a test goes on.
    void load(const std::string& name = "onboarding1") {
        view->setupWith(AVURLAsset::URLAssetWithURL(clip(name)), true);
        settle();
    }
};

TEST(PlayerTimeLabelTest, FormatsSecondsWithHoursOnlyAboveZero) {
    struct Case {
        std::int32_t seconds;
        const char* text;
    };
    // The hours appear from 3600 on: 3725 is 1 hour, 2 minutes and 5 seconds. A negative count is
    // neither clamped nor padded further, since "-5" already fills the two places.
    for (const Case& c : {Case{0, "00:00"}, Case{59, "00:59"}, Case{3599, "59:59"}, Case{3600, "01:00:00"},
                          Case{3725, "01:02:05"}, Case{-5, "00:-5"}}) {
        EXPECT_EQ(playerTimeText(c.seconds), c.text);
        TimeLabel label(CGRect{});
        label.updateTimeLabel(c.seconds);
        EXPECT_EQ(label.text(), c.text);
    }
}

TEST(BasePlayerViewTest, SetUpLeavesThePlayerPausedAtTheStartWithProgress) {
    PlayerFixture f;
    f.load();
    EXPECT_FALSE(f.view->isPlayerActive);
    EXPECT_FALSE(f.button->isHidden());
    EXPECT_EQ(f.view->player(), f.view->playerLayer()->player());
    EXPECT_FALSE(f.view->player()->preventsDisplaySleepDuringVideoPlayback);
    f.view->play();
    // Halfway through the 3 s clip: the start label drops the fraction and shows 00:01, the end
    // label shows the full length, and 50 of the bar's 100 points are filled.
    settle(1.5);
    EXPECT_TRUE(f.button->isHidden());
    EXPECT_EQ(f.start->text(), "00:01");
    EXPECT_EQ(f.end->text(), "00:03");
    EXPECT_NEAR(f.filled->frame().size.width, 50, 0.5);
    EXPECT_NE(f.view->playerThumb(), nullptr);
    EXPECT_NE(f.view->playerLayer()->contents(), nullptr);
}

TEST(BasePlayerViewTest, EndOfItemPausesOrRewindsThenTellsTheDelegateInOrder) {
    // Both settings stop playback, bring the button back and tell the delegate the same things.
    // They differ in where the player rests: at 3.0 when pausing, or back at 0 with an empty bar.
    for (bool pauseAtEnd : {true, false}) {
        PlayerFixture f;
        f.view->boolShouldPauseAtEnd = pauseAtEnd;
        f.load();
        f.view->play();
        // Goes 0.2 s past the end of the clip so that the end notification has been handled.
        settle(3.2);
        EXPECT_FALSE(f.view->isPlayerActive);
        EXPECT_FALSE(f.button->isHidden());
        EXPECT_EQ(f.host->calls, (std::vector<std::string>{"playerReachEnd", "actionForPlayerReachEnd"}));
        if (pauseAtEnd) {
            EXPECT_NEAR(now(*f.view), 3.0, 1e-6);
        } else {
            EXPECT_NEAR(now(*f.view), 0.0, 1e-6);
            EXPECT_NEAR(f.filled->frame().size.width, 0, 1e-9);
        }
    }
}

TEST(BasePlayerViewTest, ReadinessFadesTheSnapshotOnceOrTimesOutAfterThreeSeconds) {
    PlayerFixture ready;
    ready.load();
    // The snapshot is put over the player to hide it until the item is ready, so its superview
    // tells whether it still covers the view.
    ready.view->createCurrentPlayerSnapshot();
    auto snapshot = ready.view->snapshotView();
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(snapshot->superview(), ready.view);
    // The status arrived during set-up and started the fade; a second report starts none.
    ready.view->observeValueForKeyPath("status", ready.view->getAVPlayerItem().get(), {}, nullptr);
    settle(0.6);
    EXPECT_TRUE(ready.view->getIsPLayerItemReadyForPlay());

    PlayerFixture broken;
    // A file that does not exist cannot become ready, so the timeout alone can end the wait.
    broken.view->createPlayerWithURL(URL::fileURL("/nonexistent/clip.mp4"), true);
    broken.view->createCurrentPlayerSnapshot();
    // The two waits lie on either side of the limit: 2.9 s is still waiting, 3.1 s is past it.
    settle(2.9);
    EXPECT_FALSE(broken.view->getIsPLayerItemReadyForPlay());
    EXPECT_NE(broken.view->snapshotView()->superview(), nullptr);
    settle(0.2);
    // The flag also turns true on timeout. It means that the wait is over, not that the item can
    // play, and there is still no screenshot to show.
    EXPECT_TRUE(broken.view->getIsPLayerItemReadyForPlay());
    EXPECT_EQ(broken.view->snapshotView()->superview(), nullptr);
    EXPECT_EQ(broken.view->getAVPlayerScreenshot(), nullptr);
}

TEST(BasePlayerViewTest, TapsToggleUnlessDisabled) {
    PlayerFixture f;
    f.load();
    f.view->tapDetected();
    EXPECT_TRUE(f.view->isPlayerActive);
    f.view->tapDetected();
    EXPECT_FALSE(f.view->isPlayerActive);
    // The view is paused at this point, so a tap that got through would start it.
    f.view->boolDisableUserInteraction = true;
    f.view->tapDetected();
    EXPECT_FALSE(f.view->isPlayerActive);
}

TEST(BasePlayerViewTest, EachRegistrationHearsResignActiveOnce) {
    PlayerFixture f;
    f.load();
    // Loading has already left one registration in place, so this adds a second, and a single post
    // reaches the delegate twice.
    f.view->registerNotification();
    f.view->play();
    NotificationCenter::defaultCenter().post(UIApplicationWillResignActiveNotification);
    EXPECT_FALSE(f.view->isPlayerActive);
    EXPECT_EQ(f.host->calls, (std::vector<std::string>{"appWillResignActive", "appWillResignActive"}));
    NotificationCenter::defaultCenter().post(UIApplicationDidBecomeActiveNotification);
    EXPECT_FALSE(f.view->isPlayerActive);  // the delegate decides whether to resume
}

TEST(BasePlayerViewTest, SetUpWithoutSettingThePlayerKeepsTheLayersPlayer) {
    PlayerFixture f;
    f.load();
    auto shown = f.view->player();
    // With false, the view takes the new item while the layer goes on showing the old player, so
    // the two can belong to different clips.
    f.view->setupWith(AVURLAsset::URLAssetWithURL(clip("onboarding2")), false);
    settle();
    EXPECT_EQ(f.view->player(), shown);
    EXPECT_EQ(f.view->getAVPlayerItem()->asset()->url().lastPathComponent(), "onboarding2.mp4");
}

TEST(BasePlayerViewTest, CurrentFrameStillIsMadeOnFirstUseAndHidden) {
    PlayerFixture f;
    f.load();
    // Asking for the still to be off creates its image view all the same, but hidden. The image
    // itself is checked after the call that turns it on.
    f.view->enableCurrenPlayerScreenShot(false, false);
    ASSERT_NE(f.view->imgViewPlayerCurrentFrame, nullptr);
    EXPECT_TRUE(f.view->imgViewPlayerCurrentFrame->isHidden());
    f.view->enableCurrenPlayerScreenShot(true, true);
    EXPECT_FALSE(f.view->imgViewPlayerCurrentFrame->isHidden());
    EXPECT_NE(f.view->imgViewPlayerCurrentFrame->image(), nullptr);
}

TEST(BasePlayerViewTest, ClearingReleasesEverythingAndLeavesTheHierarchy) {
    PlayerFixture f;
    f.load();
    // The fixture holds its own reference, so the view outlives its removal and can still be
    // inspected and called.
    f.view->clearMemoryAndRemoveFromSuperView();
    EXPECT_EQ(f.view->superview(), nullptr);
    EXPECT_EQ(f.view->player(), nullptr);
    EXPECT_EQ(f.view->getAVPlayerItem(), nullptr);
    f.view->play();  // nothing to play, nothing breaks
    settle(0.1);
}

TEST(PlayerLooperTest, LoopsWithoutTheLastSeventyMillisecondsAndStopsAtTheStart) {
    auto looper = std::make_shared<PlayerLooper>(CGRect{{0, 0}, {300, 100}});
    looper->createPlayerforViewForURL(clip("LandingVideo"));
    // Creating the player again must replace the first layer; otherwise two would be stacked, and
    // the count below would be 2.
    looper->createPlayerforViewForURL(clip("LandingVideo"));
    ASSERT_NE(looper->pLayer(), nullptr);
    EXPECT_EQ(looper->layer()->sublayers().size(), 1u);
    EXPECT_EQ(looper->pLayer()->videoGravity(), AVLayerVideoGravityResizeAspectFill);
    settle();
    looper->play();
    EXPECT_TRUE(looper->playerIsPlaying());
    const double loopEnd = 3.93;  // 70 ms before the end of the 4 s clip
    // Stops 10 ms short of the loop's end, at 3.92 s, to show that the clip plays on until then.
    settle(loopEnd - 0.01);
    EXPECT_NEAR(CMTimeGetSeconds(looper->qPlayer()->currentTime()), loopEnd - 0.01, 1e-3);
    // Another 30 ms crosses the end by 20 ms, so the position is 0.02 s into the next round.
    // Without the trim it would be 3.95 s.
    settle(0.03);
    EXPECT_NEAR(CMTimeGetSeconds(looper->qPlayer()->currentTime()), 0.02, 1e-3);
    looper->stop();
    EXPECT_FALSE(looper->playerIsPlaying());
    EXPECT_DOUBLE_EQ(CMTimeGetSeconds(looper->qPlayer()->currentTime()), 0);
    looper->clearMemory();
    // Clearing may be repeated: the second call finds nothing left and must do no harm.
    looper->clearMemory();
    EXPECT_EQ(looper->pLayer(), nullptr);
}

TEST(PlayerLooperTest, TheLoopEndsSeventyMillisecondsBeforeTheEndOrLoopsAVideoTooShortWhole) {
    struct Case {
        const char* name;
        CMTime duration;
        double end;
    };
    // Ends at or before the start: the looper plays the whole video, not a sliver of it.
    for (const Case& c : {Case{"four seconds", CMTimeMake(2400, 600), 3.93},
                          Case{"a tenth of a second", CMTimeMake(60, 600), 0.03},
                          Case{"one frame, shorter than the trim", CMTimeMake(30, 600), -0.02},
                          Case{"as long as the trim", CMTimeMake(42, 600), 0},
                          Case{"a length not known yet", kCMTimeZero, 0}}) {
        const CMTimeRange range = PlayerLooper::loopRange(c.duration);
        EXPECT_DOUBLE_EQ(CMTimeGetSeconds(range.start), 0) << c.name;
        EXPECT_NEAR(CMTimeGetSeconds(CMTimeRangeGetEnd(range)), c.end, 1e-9) << c.name;
    }
}

TEST(PlayerLooperTest, ProgressIsClampedAndOneTimerRuns) {
    struct Progress : PlayerLooperDelegate {
        std::vector<double> values;
        void updateWithPlayerProgress(double progress, double, double) override { values.push_back(progress); }
    };
    auto looper = std::make_shared<PlayerLooper>(CGRect{{0, 0}, {300, 100}});
    auto progress = std::make_shared<Progress>();
    looper->setDelagte(progress);
    looper->createPlayerforViewForURL(clip("LandingVideo"));
    settle();
    looper->updateTimer();
    auto first = looper->timerProgress();
    // Starting the timer again must invalidate the earlier one, or progress would be reported
    // twice. The first timer is held here so that its state can be checked.
    looper->updateTimer();
    EXPECT_FALSE(first->isValid());
    EXPECT_TRUE(looper->timerProgress()->isValid());
    settle(0.05);
    EXPECT_TRUE(progress->values.empty());  // nothing plays yet
    looper->play();
    settle(2.0);
    ASSERT_FALSE(progress->values.empty());
    // Two seconds into a four-second clip is about half.
    EXPECT_NEAR(progress->values.back(), 0.5, 0.01);
    for (double value : progress->values) EXPECT_TRUE(value >= 0 && value <= 1);
    looper->clearMemory();
    // Clearing stops the timer but leaves the object reachable, so its validity can still be
    // asked.
    EXPECT_FALSE(looper->timerProgress()->isValid());
}

TEST(LoopVideoPlayerTest, AspectFillCoversTheBounds) {
    struct Case {
        CGSize video;
        CGRect bounds;
        CGRect expected;
    };
    // The larger of the two scales wins and the overflow is split evenly, hence the negative
    // origins. For 1920 x 1080 in 375 x 126.7396 the scale is 375/1920, which makes the height
    // 210.9375; half of the 84.198 left over lies above the bounds.
    for (const Case& c : {Case{{1920, 1080}, {{0, 0}, {375, 126.7396}}, {{0, -42.0990}, {375, 210.9375}}},
                          Case{{375, 126.7396}, {{0, 0}, {375, 126.7396}}, {{0, 0}, {375, 126.7396}}},
                          Case{{100, 400}, {{0, 0}, {200, 200}}, {{0, -300}, {200, 800}}},
                          Case{{400, 100}, {{0, 0}, {100, 200}}, {{-350, 0}, {800, 200}}}}) {
        const CGRect r = LoopVideoPlayer::aspectFillFrame(c.video, c.bounds);
        EXPECT_NEAR(r.origin.x, c.expected.origin.x, 1e-3);
        EXPECT_NEAR(r.origin.y, c.expected.origin.y, 1e-3);
        EXPECT_NEAR(r.size.width, c.expected.size.width, 1e-3);
        EXPECT_NEAR(r.size.height, c.expected.size.height, 1e-3);
    }
}

TEST(LoopVideoPlayerTest, RebuildingKeepsOneOfEachAndActivationRestartsOnlyALivePlayer) {
    auto view = std::make_shared<LoopVideoPlayer>(CGRect{{0, 0}, {375, 127}});
    view->urlVideo = clip("LandingVideo");
    view->imgThumb = UIImage::named("QuelmoravintFirstFrame");
    view->videoSize = CGSize{375, 127};
    view->createVideoPlayer();
    // The second build must replace the views of the first. Two subviews remain, with the still at
    // the back and the player over it.
    view->createVideoPlayer();
    EXPECT_EQ(view->subviews().size(), 2u);
    EXPECT_EQ(view->subviews().front(), view->imgViewThumb);
    EXPECT_EQ(view->subviews().back(), view->playerView);
    settle();
    NotificationCenter::defaultCenter().post(UIApplicationDidBecomeActiveNotification);
    EXPECT_TRUE(view->playerView->playerIsPlaying());  // one observation: played once, still playing
    settle(1.0);
    view->setPlaying(false);
    EXPECT_FALSE(view->playerView->playerIsPlaying());
    EXPECT_DOUBLE_EQ(CMTimeGetSeconds(view->playerView->qPlayer()->currentTime()), 0);

    // Holding the removed player shows that it stays stopped on the next activation, and not
    // merely that the view has forgotten it.
    auto removed = view->playerView;
    view->removeVideoPlayer();
    EXPECT_EQ(view->playerView, nullptr);
    NotificationCenter::defaultCenter().post(UIApplicationDidBecomeActiveNotification);
    EXPECT_FALSE(removed->playerIsPlaying());
    EXPECT_NE(view->imgViewThumb->superview(), nullptr);
}

// Shows the splash screen on demand. The idiom belongs to the shared device object, so it is set
// back to phone after each test, even when one fails halfway.
class SplashTest : public ::testing::Test {
protected:
    void TearDown() override { UIDevice::current()->setUserInterfaceIdiom(UIUserInterfaceIdiom::phone); }
    std::shared_ptr<VideoLaunchScreenVC> appear() {
        auto splash = UIStoryboard::make("VideoLaunchScreen")->instantiateViewController<VideoLaunchScreenVC>("VideoLaunchScreenVC");
        // Loads the view first, then runs the appearance calls in the order the system uses. The
        // final settle does not move the clock, so tests begin at the start of the main clip.
        splash->view();
        splash->beginAppearanceTransition(true, false);
        splash->endAppearanceTransition();
        settle();
        return splash;
    }
};

TEST_F(SplashTest, ClipNamesFollowTheIdiom) {
    VideoLaunchScreenVC splash;
    EXPECT_EQ(splash.getMainSplashVideoName(), "splash_video_main");
    EXPECT_EQ(splash.getLoopSplashVideoName(), "splash_video_loop");
    // The same controller answers differently after this change, so the names are worked out at
    // each call and not stored at construction.
    UIDevice::current()->setUserInterfaceIdiom(UIUserInterfaceIdiom::pad);
    EXPECT_EQ(splash.getMainSplashVideoName(), "splash_video_main_ipad");
    EXPECT_EQ(splash.getLoopSplashVideoName(), "splash_video_loop_ipad");
}

TEST_F(SplashTest, MainClipPlaysOnceUnderItsStillThenTheLoopRepeats) {
    auto splash = appear();
    // The controller's outlets are weak. Locking them here keeps the views alive after the
    // controller has removed them, for the checks at the end.
    auto main = splash->videoPlayerMain.lock(), loop = splash->videoPlayerLoop.lock();
    auto still = splash->imgVideoFirstFrame.lock();
    EXPECT_TRUE(UserDefaults::standard()->boolForKey("ShouldHideStatusBar"));
    EXPECT_TRUE(main->isPlayerActive);
    EXPECT_FALSE(main->isHidden());
    EXPECT_TRUE(loop->isHidden());
    EXPECT_FALSE(loop->isPlayerActive);
    EXPECT_FALSE(still->isHidden());
    settle(0.2);
    EXPECT_TRUE(still->isHidden());

    // With the 0.2 s before, this makes 2.05 s. The loop is already visible but waits, still
    // paused, until the main clip has been hidden.
    settle(1.85);  // the 2 s main clip has ended
    EXPECT_FALSE(loop->isHidden());
    EXPECT_FALSE(loop->isPlayerActive);
    settle(0.5);
    EXPECT_TRUE(main->isHidden());
    EXPECT_TRUE(loop->isPlayerActive);
    // The loop began within the previous half second, so by now it has run for at least its own
    // length. A position below 0.5 s shows that it went back to the start.
    settle(2.0);  // the loop clip ended once and started again
    EXPECT_TRUE(loop->isPlayerActive);
    EXPECT_LT(CMTimeGetSeconds(loop->getCurrentTime()), 0.5);

    // The status bar setting must be withdrawn as soon as the disappearance begins; the players
    // are checked after it ends.
    splash->beginAppearanceTransition(false, false);
    EXPECT_FALSE(UserDefaults::standard()->boolForKey("ShouldHideStatusBar"));
    splash->endAppearanceTransition();
    EXPECT_TRUE(splash->videoPlayerMain.expired() || !splash->videoPlayerMain.lock()->superview());
    EXPECT_EQ(main->superview(), nullptr);
    EXPECT_EQ(main->player(), nullptr);
}

TEST_F(SplashTest, ResignAndBecomeActiveFreezeAndResumeBothViews) {
    auto splash = appear();
    auto main = splash->videoPlayerMain.lock(), loop = splash->videoPlayerLoop.lock();
    NotificationCenter::defaultCenter().post(UIApplicationWillResignActiveNotification);
    EXPECT_FALSE(main->isPlayerActive);
    // The current frame covers the player while the app is inactive and is taken away again on
    // activation.
    EXPECT_FALSE(main->imgViewPlayerCurrentFrame->isHidden());
    NotificationCenter::defaultCenter().post(UIApplicationDidBecomeActiveNotification);
    EXPECT_TRUE(main->isPlayerActive);
    EXPECT_TRUE(loop->isPlayerActive);  // the hidden loop plays too, behind the main clip
    EXPECT_TRUE(main->imgViewPlayerCurrentFrame->isHidden());
}

TEST(PlayerViewTest, ExposeTheBackingLayersPlayer) {
    auto player = AVPlayer::playerWithURL(clip("splash_video_loop"));
    PlayerView plain;
    plain.setPlayer(player);
    EXPECT_EQ(plain.player(), player);
    // The player set on the view is read back from its layer; this member is separate and stays
    // null.
    EXPECT_EQ(plain.avPly(), nullptr);
    VideoPlayerView video;
    video.setPlayer(player);
    EXPECT_EQ(video.playerLayer()->player(), player);
    settle();
}

}  // namespace
