/*
 * Stateless helpers for an editor screen: everything they work on comes in as an argument, so the
 * caller keeps the dim view and the network monitor they return. The export calls test their
 * inputs in order and stop at the first one missing, before the export manager is reached. The
 * asset watch writes its result through the caller's atomic flag, which the modify call later
 * takes as a plain bool.
 */
#include "Src/Portrait/CutOutEditorSupport.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Photos/PHChange.h"
#include "Platform/Reachability/Reachability.h"
#include "Platform/UIKit/UIActivityViewController.h"
#include "Platform/UIKit/UIBarButtonItem.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIPopoverPresentationController.h"
#include "Platform/UIKit/UIView.h"
#include "Src/Landing/ExportManager.h"
#include "Src/Landing/OriginalAssetWatch.h"
#include "Src/Shell/AlertManager.h"
#include "Src/Shell/CommonConstants.h"

#include <any>

std::shared_ptr<UIView> showDimView(UIView& root, const std::shared_ptr<UIView>& previous) {
    // The caller hands back the view it got last time, so repeated calls replace the dim instead
    // of stacking darker layers.
    if (previous) previous->removeFromSuperview();
    auto dim = std::make_shared<UIView>(CGRect{{0, 0}, {CommonConstants::screenWidth(), CommonConstants::screenHeight()}});
    dim->setBackgroundColor(UIColor::named("ExportBackgroundColor"));
    dim->setAlpha(0);
    root.addSubview(dim);
    UIView::animate(0.3, [dim] { dim->setAlpha(0.7); });
    return dim;
}

void modifyOriginalAsset(UIViewController& screen, const UIImageRef& picture, const std::shared_ptr<PHAsset>& asset,
                         bool isAssetDeleted, ExportManager* exportManager) {
    // This test comes first, so without a picture no alert appears even if the asset is missing
    // too.
    if (!picture) return;
    if (!asset) return AlertManager::showPhotoPermissionDeniedAlert(screen);
    // The asset object can outlive its library entry, so a non-null pointer is not enough and the
    // flag decides.
    if (isAssetDeleted) {
        return AlertManager::showAlert(screen, "Asset Deleted!",
                                       "We cannot modify your original picture as provided image is deleted from your phone.");
    }
    if (exportManager) exportManager->modifyOriginal(asset, picture);
}

void sharePicture(const std::shared_ptr<UIViewController>& screen, const UIImageRef& picture,
                  ExportManager* exportManager, const std::shared_ptr<UIButton>& anchor) {
    if (!picture || !exportManager) return;
    auto file = exportManager->makeShareFile(picture);
    if (!file) return;
    auto sheet = std::make_shared<UIActivityViewController>(std::vector<std::any>{*file});
    // A sheet shown as a popover needs its anchor before it is presented.
    if (auto popover = sheet->popoverPresentationController())
        popover->setBarButtonItem(std::make_shared<UIBarButtonItem>(anchor));
    // The queued block owns the sheet but not the screen; if the screen is gone by then, nothing
    // is presented.
    std::weak_ptr<UIViewController> weak = screen;
    DispatchQueue::main()->async([weak, sheet] {
        if (auto owner = weak.lock()) owner->present(sheet, true);
    });
}

void applyChangeDetails(const PHObjectChangeDetails& details, const std::shared_ptr<PHAsset>& asset,
                        std::atomic<bool>& isAssetDeleted) {
    OriginalAssetWatch::applyChangeDetails(details, isAssetDeleted);
    OriginalAssetWatch::checkAsset(asset, isAssetDeleted);
}

std::shared_ptr<Reachability> startContentReachability(std::function<void()> reload) {
    auto monitor = Reachability::make(DispatchQoS::defaultQoS, nullptr, DispatchQueue::main());
    if (!monitor) fatalError("The network monitor could not be made");
    // Handlers are set before the notifier starts, so the first report finds them. The monitor
    // keeps a copy of `reload` and whatever it captures, so an owner that holds the monitor should
    // be captured weakly.
    monitor->whenReachable = [reload](Reachability& reachability) {
        Log::print(reachability.connection() == Reachability::Connection::wifi ? "Reachable via WiFi"
                                                                                : "Reachable via Cellular");
        reload();
    };
    monitor->whenUnreachable = [](Reachability&) { Log::print("Not reachable"); };
    if (!monitor->startNotifier()) {
        Log::print("Unable to start notifier");
        return nullptr;
    }
    return monitor;
}
