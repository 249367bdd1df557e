#pragma once
// The first screen after installation: three video pages under a two-line title, a badge
// on the last page, a page control, a next button that pulses on the last page, a close
// button that skips the rest, and a switch-photo button. Finishing stores that onboarding
// was seen and pushes the landing screen, once.

#include <memory>

#include "Platform/Foundation/Timer.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UIPageControl.h"
#include "Platform/UIKit/UIViewController.h"
#include "Src/Landing/BrellumCategories.h"
#include "Src/Landing/OnboardingCollectionView.h"

class OnboardingViewController : public UIViewController, public OnboardingCVDelegate {
public:
    OnboardingViewController();

    std::weak_ptr<UILabel> newLabelText;
    std::shared_ptr<Timer> timer;
    bool isFirstTime = true;
    std::weak_ptr<UIButton> nextButton;
    std::weak_ptr<UIButton> closeButton;
    std::weak_ptr<UIPageControl> pageController;
    std::weak_ptr<OnboardingCollectionView> onboardCV;
    std::weak_ptr<UILabel> onboardingLabel;
    int currentPageNumber = 0;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    bool prefersStatusBarHidden() const override { return true; }

    virtual void switchPhotoAction(UIControl& sender);
    virtual void closeButtonAction(UIControl& sender);
    virtual void finishOnboarding();
    virtual void nextButtonAction(UIControl& sender);
    virtual void nextButtonMove();
    virtual void showCurrentPage();
    virtual void updateTitleLabel(BrellumCategories page);
    virtual void updateNextButtonTitle(BrellumCategories page);
    void didChangePage(int page) override;

    bool isFinished() const { return finished_; }

private:
    std::shared_ptr<OnboardingViewController> self();
    bool finished_ = false;
};
