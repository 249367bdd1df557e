#pragma once
// The store's review prompt. Record-only: each request is kept with its scene so that
// tests can read it; whether a prompt would show is the system's business.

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
