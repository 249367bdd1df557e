// A screen covered by a pushed full-screen one asks for no frames: its video player makes no
// frames and its Metal view's display link does not tick; both go on when it shows again.
#include "../AVFoundation/ClipFixture.h"

#include "Platform/AVFoundation/AVPlayer.h"
#include "Platform/AVFoundation/AVPlayerLayer.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Metal/MTLDevice.h"
#include "Platform/MetalKit/MTKView.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIViewController.h"
#include "Platform/UIKit/UIWindow.h"

#include <gtest/gtest.h>

namespace {

class CountingMetalView : public MTKView {
public:
    using MTKView::MTKView;
    void drawFrame() override { ++frames; }
    int frames = 0;
};

class VideoView : public UIView {
public:
    explicit VideoView(const CGRect& frame) : UIView(frame, std::make_shared<AVPlayerLayer>()) {}
    AVPlayerLayer& playerLayer() const { return static_cast<AVPlayerLayer&>(*layer()); }
};

TEST(CoveredScreen, ItsVideoAndDisplayLinkStopWhileCoveredAndGoOnWhenShownAgain) {
    RunLoop::main().useManualClock(true);
    UIApplication::resetShared();
    UIScreen::main()->reset();
    auto window = std::make_shared<UIWindow>(UIScreen::main()->bounds());
    auto first = std::make_shared<UIViewController>();
    auto video = std::make_shared<VideoView>(CGRect{0, 0, 390, 200});
    auto metal = std::make_shared<CountingMetalView>(CGRect{0, 300, 390, 300}, MTLCreateSystemDefaultDevice());
    first->view()->addSubview(video);
    first->view()->addSubview(metal);
    auto navigation = UINavigationController::make(first);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();

    auto player = AVPlayer::playerWithURL(ClipFixture::make("covered", 80));
    player->actionAtItemEnd = AVPlayerActionAtItemEnd::none;
    video->playerLayer().setPlayer(player);
    RunLoop::main().runUntilIdle();
    player->play();

    // Shown: frames change and the link ticks.
    CGImageRef shown = video->playerLayer().contents();
    int ticks = metal->frames;
    RunLoop::main().advance(0.5);
    EXPECT_NE(video->playerLayer().contents(), shown);
    EXPECT_GT(metal->frames, ticks + 20);

    // Covered by a pushed screen: no frame, no tick, nothing scheduled for them.
    navigation->pushViewController(std::make_shared<UIViewController>(), false);
    RunLoop::main().runUntilIdle();
    ASSERT_EQ(metal->window(), nullptr);
    shown = video->playerLayer().contents();
    ticks = metal->frames;
    RunLoop::main().advance(0.6);
    EXPECT_EQ(video->playerLayer().contents(), shown);
    EXPECT_EQ(metal->frames, ticks);

    // Shown again: the current frame at once, then playing and ticking on.
    navigation->popViewController(false);
    RunLoop::main().runUntilIdle();
    EXPECT_NE(video->playerLayer().contents(), shown) << "the frame of the time it shows again";
    shown = video->playerLayer().contents();
    RunLoop::main().advance(0.5);
    EXPECT_NE(video->playerLayer().contents(), shown);
    EXPECT_GT(metal->frames, ticks + 20);

    player->pause();
    window->setHidden(true);
    RunLoop::main().runUntilIdle();
}

}  // namespace
