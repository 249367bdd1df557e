#pragma once
// The modal screen an editor lays over itself during a long operation: a panel with a
// percentage counter or one without, faded in when shown; it closes itself at 100 %.

#include "Platform/UIKit/UIViewController.h"

#include <functional>
#include <memory>

class UILabel;
class UIView;

class ProgressShowViewController : public UIViewController {
public:
    std::weak_ptr<UIView> progressContainerView;
    std::weak_ptr<UIView> progressViewWithPercent;
    std::weak_ptr<UILabel> progressCountLabel;
    std::weak_ptr<UIView> progressViewWithoutPercent;
    // Read once, when the view loads.
    bool showProgressWithPercent = true;
    std::shared_ptr<UIView> progressView;
    // Runs once the screen has gone at the end of its closing fade, so that whatever the
    // presenter shows next is not refused while the screen is still up.
    std::function<void()> dismissCompletion;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    void setupViews();
    void dismissWithFade();
    // progress in 0...1; the whole percentage is shown, and exactly 100 closes the screen.
    void updateProgress(float progress);

    static constexpr double kFadeDuration = 0.3;
};
