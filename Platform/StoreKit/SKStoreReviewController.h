#pragma once
// The store's review prompt. Record-only: each request is kept with its scene so that
// tests can read it, and a rating card (SKReviewSheetView) is laid over the scene's
// window unless one is already showing.

#include <memory>
#include <vector>

class UIWindowScene;

class SKStoreReviewController {
public:
    static void requestReview(const std::shared_ptr<UIWindowScene>& scene);

    // --- Record ---
    static const std::vector<std::weak_ptr<UIWindowScene>>& requests();
    static void resetForTesting();
};
