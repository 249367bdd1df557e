#include "Platform/StoreKit/SKStoreReviewController.h"

#include "Platform/Foundation/Log.h"
#include "Platform/StoreKit/SKReviewSheetView.h"
#include "Platform/UIKit/UIScene.h"
#include "Platform/UIKit/UIWindow.h"

namespace {
// Main thread only, like the platform's call.
std::vector<std::weak_ptr<UIWindowScene>>& recorded() {
    static std::vector<std::weak_ptr<UIWindowScene>> requests;
    return requests;
}
}  // namespace

void SKStoreReviewController::requestReview(const std::shared_ptr<UIWindowScene>& scene) {
    recorded().push_back(scene);
    Log::print("SKStoreReviewController: review requested");
    if (!scene) return;
    // On the scene's key window, else its first visible one; a controller is never
    // presented, so the screens of the application stay as they were.
    std::shared_ptr<UIWindow> target;
    for (const auto& window : scene->windows()) {
        if (window->isKeyWindow()) target = window;
        else if (!target && !window->isHidden()) target = window;
    }
    SKReviewSheetView::show(target);
}

const std::vector<std::weak_ptr<UIWindowScene>>& SKStoreReviewController::requests() { return recorded(); }

void SKStoreReviewController::resetForTesting() { recorded().clear(); }
