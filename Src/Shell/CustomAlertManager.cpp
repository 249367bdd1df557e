/*
 * Drops a banner from above the top edge of the visible screen and lifts it out again. A request
 * goes through one helper that finds the screen, checks the guard for its kind, builds the banner
 * and starts two chained animations. The last completion removes the view and frees the guard, so
 * a repeat request in between is dropped, not queued. Kinds have separate guards, so banners of
 * different kinds can overlap.
 */
#include "Src/Shell/CustomAlertManager.h"

#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIDevice.h"
#include "Platform/UIKit/UIViewController.h"
#include "Src/Extensions/UIDeviceExtensions.h"
#include "Src/Shell/CustomTopAlertView.h"
#include "Src/Shell/UIApplicationVisibleScreen.h"

#include <optional>
#include <string>

bool CustomAlertManager::isShowingNoInternetAlert = false;
bool CustomAlertManager::isShowingFaceNotDetectedAlert = false;
bool CustomAlertManager::isShowingSuccessAlert = false;

namespace {

// The guard refers to one of the static flags, so setting it changes the shared state. A null
// image hides the picture, and a null background keeps the banner's default colours.
struct BannerKind {
    bool& guard;
    UIImageRef image;
    std::string text;
    UIColorRef background;
};

void show(const BannerKind& kind) {
    auto controller = topVisibleViewController(*UIApplication::shared());
    // Without a screen there is nowhere to place it; the guard stays free for later requests.
    if (!controller) return;
    if (kind.guard) return;
    kind.guard = true;

    CustomAlertManager manager;
    const CGFloat height = manager.bannerHeight();
    const CGFloat width = controller->view()->bounds().size.width;
    auto banner = CustomTopAlertView::make({{0, -height}, {width, height}});
    banner->configure(kind.image, kind.text);
    if (kind.background) banner->setColors(kind.background, nullptr);
    // Binds to the static flag itself, so the closure stays valid after this BannerKind is gone.
    bool& guard = kind.guard;
    manager.showBanner(banner, *controller, [&guard] { guard = false; });
}

}  // namespace

CGFloat CustomAlertManager::bannerHeight() const { return hasNotch(*UIDevice::current()) ? 84 : 64; }

void CustomAlertManager::showBanner(const std::shared_ptr<CustomTopAlertView>& banner, UIViewController& controller,
                                    std::function<void()> completion) {
    const CGFloat height = bannerHeight();
    const CGFloat width = controller.view()->bounds().size.width;
    controller.view()->addSubview(banner);
    // With a notch the frame moves from y = -84 to 0, rests there and returns. The closures hold
    // the banner and not this manager, which is a local in show and is gone before they finish.
    UIView::animate(
        kSlideInDuration, [banner, width, height] { banner->setFrame({{0, 0}, {width, height}}); },
        [banner, width, height, completion](bool) {
            UIView::animate(
                kSlideOutDuration, kRestDuration, UIViewAnimationOptionNone,
                [banner, width, height] { banner->setFrame({{0, -height}, {width, height}}); },
                [banner, completion](bool) {
                    banner->removeFromSuperview();
                    if (completion) completion();
                });
        });
}

void CustomAlertManager::showNoInternetAlert() {
    show({isShowingNoInternetAlert, nullptr, "No Internet Connection", nullptr});
}

void CustomAlertManager::showFaceNotDetectedAlert() {
    show({isShowingFaceNotDetectedAlert, nullptr, "Face has not been detected", nullptr});
}

void CustomAlertManager::showSuccessAlert() {
    show({isShowingSuccessAlert, UIImage::named("Net_Success"), "Success", UIColor::make(0, 1, 0, 1)});
}
