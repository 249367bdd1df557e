/*
 * Plays two bundled clips in sequence and passes on the end of the first. loadView builds the view
 * stack, and the first viewWillAppear loads both clips and starts the main one. From then on the
 * player views drive the screen through delegate calls: progress ticks remove the still, and the
 * end of a clip either starts the crossfade or rewinds the loop. The view tree owns the views and
 * the members only watch them, so the methods lock a pointer before using it. Leaving the screen
 * pauses and clears both players.
 */
#include "Src/Landing/VideoLaunchScreenVC.h"

#include "Platform/AVFoundation/AVAsset.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIDevice.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIStoryboard.h"

UISTORYBOARD_SCENE("VideoLaunchScreen", "VideoLaunchScreenVC", VideoLaunchScreenVC);

namespace {

const std::string kHideStatusBarKey = "ShouldHideStatusBar";

std::shared_ptr<AVURLAsset> bundleClip(const std::string& name) {
    auto url = Bundle::main().urlForResource(name, "mp4");
    // The next line dereferences the result, so a missing clip has to stop here.
    if (!url) fatalError("VideoLaunchScreenVC: clip " + name + ".mp4 is missing from the bundle");
    return AVURLAsset::URLAssetWithURL(*url);
}

}  // namespace

// The scene: both player views fill the screen, the loop under the main one, the still on top.
void VideoLaunchScreenVC::loadView() {
    const CGRect screen = UIScreen::main()->bounds();
    auto root = std::make_shared<UIView>(screen);
    root->setBackgroundColor(UIColor::black());
    const auto fill = static_cast<UIViewAutoresizing>(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    auto loop = std::make_shared<BasePlayerView>(screen);
    auto main = std::make_shared<BasePlayerView>(screen);
    auto still = std::make_shared<UIImageView>(UIImage::named("splash_first_frame.jpg"));
    still->setFrame(screen);
    still->setContentMode(UIViewContentMode::scaleAspectFill);
    // Later subviews are drawn over earlier ones, so the order of this list is the stacking order.
    for (const std::shared_ptr<UIView>& view : std::initializer_list<std::shared_ptr<UIView>>{loop, main, still}) {
        view->autoresizingMask = fill;
        root->addSubview(view);
    }
    videoPlayerLoop = loop;
    videoPlayerMain = main;
    imgVideoFirstFrame = still;
    setView(root);
    // The views are made in code and not loaded from a nib, so their nib hook is called by hand.
    loop->awakeFromNib();
    main->awakeFromNib();
}

void VideoLaunchScreenVC::viewDidLoad() {
    UIViewController::viewDidLoad();
    boolPlayerIsReady = false;
    if (auto main = videoPlayerMain.lock()) main->setHidden(true);
    if (auto loop = videoPlayerLoop.lock()) loop->setHidden(true);
}

void VideoLaunchScreenVC::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    // The flag goes into the persistent defaults and would outlive this screen, which is why
    // viewWillDisappear sets it back to false.
    UserDefaults::standard()->set(true, kHideStatusBarKey);
    if (!boolPlayerIsReady) {
        initVideoPlayers();
        boolPlayerIsReady = true;
    }
}

void VideoLaunchScreenVC::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    UserDefaults::standard()->set(false, kHideStatusBarKey);
}

void VideoLaunchScreenVC::viewDidDisappear(bool animated) {
    UIViewController::viewDidDisappear(animated);
    removePlayers();
}

// Both name getters return the bare resource name; bundleClip supplies the mp4 extension. An iPad
// gets its own pair of clips.
std::string VideoLaunchScreenVC::getMainSplashVideoName() const {
    return isPad() ? "splash_video_main_ipad" : "splash_video_main";
}

std::string VideoLaunchScreenVC::getLoopSplashVideoName() const {
    return isPad() ? "splash_video_loop_ipad" : "splash_video_loop";
}

bool VideoLaunchScreenVC::isPad() const {
    return UIDevice::current()->userInterfaceIdiom() == UIUserInterfaceIdiom::pad;
}

bool VideoLaunchScreenVC::isIPhoneXRatioDevice() const {
    const CGSize size = UIScreen::main()->bounds().size;
    // The ratio is cut to whole hundredths: 375 x 812 gives 46.18, so 46 and a match, while 375 x
    // 667 gives 56 and none. The height test comes first to avoid dividing by zero.
    return size.height > 0 && static_cast<int>(size.width / size.height * 100) == 46;
}

// Sets up one player view and leaves it paused, so the caller decides when it runs. Passing false
// for pauseAtEnd does not clear the view's flag, it only leaves it as it was.
void VideoLaunchScreenVC::prepare(BasePlayerView& view, const std::shared_ptr<AVAsset>& asset, bool pauseAtEnd) {
    view.registerNotification();
    // The first cast goes down to this class and the second up to its other base, since the two
    // bases are not related to each other. shared_from_this needs the controller to be owned by a
    // shared_ptr already.
    view.viewCtrlDelegate = std::static_pointer_cast<ViewControllerProtocol>(
        std::static_pointer_cast<VideoLaunchScreenVC>(shared_from_this()));
    if (pauseAtEnd) view.boolShouldPauseAtEnd = true;
    view.boolDisableUserInteraction = true;
    view.boolIgnoreStatusObserver = true;
    view.videoGravity = AVLayerVideoGravityResizeAspectFill;
    view.setupWith(asset, true);
    view.pause();
}

void VideoLaunchScreenVC::initVideoPlayers() {
    // The still covers the players, fully opaque, until the first progress report above zero fades
    // it out.
    if (auto still = imgVideoFirstFrame.lock()) {
        still->setHidden(false);
        still->setAlpha(1);
    }
    const std::string mainName = getMainSplashVideoName(), loopName = getLoopSplashVideoName();
    auto mainAsset = bundleClip(mainName);
    auto main = videoPlayerMain.lock();
    if (main) {
        prepare(*main, mainAsset, true);
        main->setHidden(false);
    }
    auto loopAsset = bundleClip(loopName);
    auto loop = videoPlayerLoop.lock();
    // The loop is prepared but stays hidden and paused; actionForPlayerReachEnd shows it when the
    // main clip ends.
    if (loop) prepare(*loop, loopAsset, false);
    if (main) main->play();
    Log::print("VideoLaunch " + mainName + " " + loopName + " => " + mainAsset->url().absoluteString() + " " +
               loopAsset->url().absoluteString());
}

void VideoLaunchScreenVC::updateRequiredThingsForPlayerProgressTime(double seconds, BasePlayerView&) {
    char line[64];
    // snprintf cuts a very long number to fit the buffer instead of writing past it.
    std::snprintf(line, sizeof line, "VideoPlayer LaunchScreen %f", seconds);
    Log::print(line);
    auto still = imgVideoFirstFrame.lock();
    // A report of 0 leaves the still in place, since playback has not moved yet; 0.04 starts the
    // fade. Writing the test as !(seconds > 0) also turns away NaN. Once the still is hidden,
    // later reports stop here.
    if (!still || still->isHidden() || !(seconds > 0)) return;
    UIView::animate(0.1, [still] { still->setAlpha(0); }, [still](bool) { still->setHidden(true); });
}

// Tells the two players apart by address. The end of the main clip hands over to the loop, and the
// end of the loop sends it back to its start.
void VideoLaunchScreenVC::actionForPlayerReachEnd(BasePlayerView& playerView) {
    auto main = videoPlayerMain.lock();
    auto loop = videoPlayerLoop.lock();
    if (main && &playerView == main.get()) {
        if (loop) {
            // The loop may have run already, because appDidBecomeActive plays both views, so it is
            // put back to its first frame and held there.
            loop->seekTime(kCMTimeZero);
            loop->pause();
        }
        main->pause();
        // The loop lies under the main view, so it has to be visible before the main view fades or
        // the black background would show through.
        if (loop) loop->setHidden(false);
        if (auto delegate = viewCtrlDelegate.lock()) delegate->playerReachEnd();
        // The completion holds weak pointers, so it does nothing for a player that removePlayers
        // has released during the half second.
        std::weak_ptr<BasePlayerView> weakMain = main, weakLoop = loop;
        UIView::animate(0.5, [main] { main->setAlpha(0); }, [weakMain, weakLoop](bool) {
            if (auto view = weakMain.lock()) view->setHidden(true);
            if (auto view = weakLoop.lock()) view->play();
        });
    } else if (loop && &playerView == loop.get()) {
        loop->seekTime(kCMTimeZero);
        loop->play();
    }
}

void VideoLaunchScreenVC::appWillResignActive() {
    for (auto& weak : {videoPlayerLoop, videoPlayerMain}) {
        if (auto view = weak.lock()) {
            view->pause();
            view->enableCurrenPlayerScreenShot(true, false);
        }
    }
}

void VideoLaunchScreenVC::appDidBecomeActive() {
    for (auto& weak : {videoPlayerLoop, videoPlayerMain}) {
        if (auto view = weak.lock()) {
            view->enableCurrenPlayerScreenShot(false, false);
            view->play();
        }
    }
}

void VideoLaunchScreenVC::removePlayers() {
    auto main = videoPlayerMain.lock();
    auto loop = videoPlayerLoop.lock();
    // Both players are paused before either is torn down, and the pointers are reset last, so
    // later callbacks find nothing to lock.
    if (main) main->pause();
    if (loop) loop->pause();
    if (main) main->clearMemoryAndRemoveFromSuperView();
    if (loop) loop->clearMemoryAndRemoveFromSuperView();
    videoPlayerMain.reset();
    videoPlayerLoop.reset();
}

void VideoLaunchScreenVC::dismissWithAnimation(bool animated) {
    // Holds the controller until the work is done, even if removeFromParent lets go of its last
    // other owner. In the animated case the completion keeps its own copy through the fade.
    auto screen = std::static_pointer_cast<VideoLaunchScreenVC>(shared_from_this());
    if (!animated) {
        view()->removeFromSuperview();
        removeFromParent();
        return;
    }
    auto root = view();
    UIView::animate(0.2, 0, 0, [root] { root->setAlpha(0); }, [screen](bool) {
        screen->view()->removeFromSuperview();
        screen->removeFromParent();
    });
}
