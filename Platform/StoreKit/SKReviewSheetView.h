#pragma once
// The store's rating card, laid over a whole window: the application's name, five stars
// and "Not Now" (or "Submit" once a star is chosen). Either button takes it away; nothing
// is sent anywhere.

#include "Platform/UIKit/UIView.h"

#include <memory>

class UIButton;
class UIWindow;

class SKReviewSheetView : public UIView {
public:
    explicit SKReviewSheetView(const CGRect& frame);

    // Lays a sheet over the window unless one is already there; absent in that case.
    static std::shared_ptr<SKReviewSheetView> show(const std::shared_ptr<UIWindow>& window);

    // 0 until a star is chosen.
    int rating() const { return rating_; }
    void choose(int stars);
    std::shared_ptr<UIButton> closeButton() const { return closeButton_.lock(); }
    // The row of five stars; a touch on one chooses it.
    std::shared_ptr<UIView> starsView() const { return stars_.lock(); }

private:
    void build();

    int rating_ = 0;
    std::weak_ptr<UIButton> closeButton_;
    std::weak_ptr<UIView> stars_;
};
