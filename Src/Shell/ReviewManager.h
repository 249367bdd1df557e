#pragma once
// Presents the application's review card on the visible screen unless the user answered
// it in an earlier launch.

#include <memory>

class PresentationManager;

class ReviewManager {
public:
    static void showReviewPrompt();
    // One manager serves every card presentation of the process.
    static const std::shared_ptr<PresentationManager>& presentationManager();
};
