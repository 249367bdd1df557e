#include "Platform/StoreKit/SKStoreReviewController.h"

#include "Platform/Foundation/Log.h"
#include "Platform/UIKit/UIScene.h"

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
}

const std::vector<std::weak_ptr<UIWindowScene>>& SKStoreReviewController::requests() { return recorded(); }

void SKStoreReviewController::resetForTesting() { recorded().clear(); }
