/*
 * Runs the onboarding screen: it lays out the pages with their controls and keeps the page number
 * in currentPageNumber. Swipes and finished videos arrive through didChangePage, button presses
 * through nextButtonAction, and both end in showCurrentPage, which updates the controls and
 * scrolls the pages. Moving past the last page or pressing Skip leads to finishOnboarding, which
 * pushes the landing screen. The page view gets its delegate in viewDidLoad and its size at the
 * first layout, before its first video is started.
 */
#include "Src/Landing/OnboardingViewController.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIStoryboard.h"
#include "Src/Landing/NewLandingViewController.h"
#include "Src/Shell/CommonConstants.h"
#include "Src/Shell/Outlet.h"

UISTORYBOARD_SCENE("Onboarding", "OnboardingViewController", OnboardingViewController);

namespace {

// The resting transform of the next button. Mirroring the button puts its image on the other side
// of the title; mirroring the title and image again (-1 times -1 is 1) makes them read normally.
const CGAffineTransform kMirror = CGAffineTransform::scale(-1, 1);

template <typename T>
std::shared_ptr<T> outlet(const std::weak_ptr<T>& weak, const char* name) {
    return requireOutlet(weak, "OnboardingViewController", name);
}

// Combining the flags with | gives an integer, which needs a cast back to the enum.
UIViewAutoresizing pinned(unsigned mask) { return static_cast<UIViewAutoresizing>(mask); }

}  // namespace

// An empty placeholder timer, so that showCurrentPage and finishOnboarding can invalidate the
// timer without a null check.
OnboardingViewController::OnboardingViewController()
    : timer(Timer::make(2.4, true, [](const std::shared_ptr<Timer>&) {})) {}

std::shared_ptr<OnboardingViewController> OnboardingViewController::self() {
    return std::static_pointer_cast<OnboardingViewController>(shared_from_this());
}

// The screen's layout: the pages fill it; title, badge, dots and buttons lie over the bottom.
void OnboardingViewController::loadView() {
    const CGRect screen = UIScreen::main()->bounds();
    // The lower controls are placed up from the bottom edge: with h = 844 the badge starts at 612,
    // the title at 640, the next button at 724 and the photo button at 772, where the next button
    // ends.
    const CGFloat w = screen.size.width, h = screen.size.height;
    auto root = std::make_shared<UIView>(screen);
    root->setBackgroundColor(UIColor::black());

    auto layout = std::make_shared<UICollectionViewFlowLayout>();
    layout->scrollDirection = UICollectionViewScrollDirection::horizontal;
    auto pages = std::make_shared<OnboardingCollectionView>(screen, layout);
    pages->isPagingEnabled = true;
    pages->showsHorizontalScrollIndicator = false;
    pages->autoresizingMask = pinned(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    root->addSubview(pages);

    auto badge = std::make_shared<UILabel>(CGRect{{24, h - 232}, {56, 22}});
    badge->setText("NEW");
    badge->setFont(UIFont::boldSystemFont(12));
    badge->setTextAlignment(NSTextAlignment::center);
    badge->setTextColor(UIColor::white());
    badge->setBackgroundColor(UIColor::named("BaseAccentColor"));
    // Half the badge's height of 22, which gives round ends; clipping makes the background follow
    // them.
    badge->layer()->setCornerRadius(11);
    badge->setClipsToBounds(true);
    badge->setHidden(true);

    auto title = std::make_shared<UILabel>(CGRect{{24, h - 204}, {w - 48, 72}});
    title->numberOfLines = 2;
    title->setFont(UIFont::boldSystemFont(26));
    title->setTextColor(UIColor::white());
    // The local variable hides the free function of the same name, hence the leading colons.
    title->setText(::title(BrellumCategories::quelmoravint));

    auto dots = std::make_shared<UIPageControl>(CGRect{{24, h - 112}, {80, 24}});
    // Written out because the page view has no models until awakeFromNib runs at the end; it has
    // to match the number of categories set up there.
    dots->setNumberOfPages(3);

    auto next = std::make_shared<UIButton>(CGRect{{w - 24 - 148, h - 120}, {148, 48}});
    next->setTitle(buttonTitle(BrellumCategories::quelmoravint), UIControlStateNormal);
    next->setTitleColor(UIColor::black(), UIControlStateNormal);

    auto skip = std::make_shared<UIButton>(CGRect{{w - 24 - 72, 48}, {72, 32}});
    skip->setTitle("Skip", UIControlStateNormal);
    skip->setTitleColor(UIColor::white(), UIControlStateNormal);

    auto switchPhoto = std::make_shared<UIButton>(CGRect{{24, h - 72}, {140, 32}});
    switchPhoto->setTitle("Switch photo", UIControlStateNormal);
    switchPhoto->setTitleColor(UIColor::white(), UIControlStateNormal);

    for (const std::shared_ptr<UIView>& view : std::initializer_list<std::shared_ptr<UIView>>{badge, title, dots, next, switchPhoto})
        view->autoresizingMask = pinned(UIViewAutoresizingFlexibleTopMargin);
    skip->autoresizingMask = pinned(UIViewAutoresizingFlexibleLeftMargin);
    // This replaces the mask the loop above gave the next button, so it must stay after the loop.
    next->autoresizingMask = pinned(UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleLeftMargin);
    // Added after the pages, so these controls lie above them and receive the touches.
    for (const std::shared_ptr<UIView>& view : std::initializer_list<std::shared_ptr<UIView>>{badge, title, dots, next, skip, switchPhoto})
        root->addSubview(view);

    std::weak_ptr<OnboardingViewController> weak = self();
    // The buttons belong to this screen's view, so the handlers hold the screen weakly to avoid a
    // cycle.
    auto connect = [weak](UIButton& button, void (OnboardingViewController::*action)(UIControl&)) {
        button.addTarget([weak, action](UIControl& sender) {
            if (auto screen = weak.lock()) ((*screen).*action)(sender);
        }, UIControlEventTouchUpInside);
    };
    connect(*next, &OnboardingViewController::nextButtonAction);
    connect(*skip, &OnboardingViewController::closeButtonAction);
    connect(*switchPhoto, &OnboardingViewController::switchPhotoAction);

    newLabelText = badge;
    nextButton = next;
    closeButton = skip;
    pageController = dots;
    onboardCV = pages;
    onboardingLabel = title;
    setView(root);
    pages->awakeFromNib();
}

void OnboardingViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    auto next = outlet(nextButton, "nextButton");
    next->setTransform(kMirror);
    next->titleLabel()->setTransform(kMirror);
    next->imageView()->setTransform(kMirror);
    next->layer()->setCornerRadius(10);
    next->layer()->setBackgroundColor(UIColor::white()->cgColor());

    auto shadowed = outlet(closeButton, "closeButton")->titleLabel()->layer();
    shadowed->shadowColor = UIColor::black()->cgColor();
    shadowed->shadowOffset = {0.5, 1.0};
    shadowed->shadowRadius = 4;
    shadowed->shadowOpacity = 0.6f;

    // Must be set before a video ends or a swipe settles, because the page view stops the program
    // when it has no delegate to report to.
    outlet(onboardCV, "onboardCV")->onboardingCVDelegate = std::static_pointer_cast<OnboardingCVDelegate>(self());
}

void OnboardingViewController::viewDidLayoutSubviews() {
    UIViewController::viewDidLayoutSubviews();
    // Layout can run many times, but the size is recorded and the first video started only once.
    if (!isFirstTime) return;
    isFirstTime = false;
    auto pages = outlet(onboardCV, "onboardCV");
    pages->frameSize = view()->frame().size;
    std::weak_ptr<OnboardingCollectionView> weak = pages;
    // Deferred by one turn of the main queue so the page view can lay out its cells first; without
    // a cell there is nothing to play.
    DispatchQueue::main()->async([weak] {
        if (auto collection = weak.lock()) collection->playVisibleVideo();
    });
}

void OnboardingViewController::didChangePage(int page) {
    currentPageNumber = page;
    showCurrentPage();
}

void OnboardingViewController::showCurrentPage() {
    auto pages = outlet(onboardCV, "onboardCV");
    auto close = outlet(closeButton, "closeButton");
    // Undoes the last page's state first, so swiping back brings Skip back and stops the button's
    // pulse.
    close->setHidden(false);
    timer->invalidate();
    const int count = pages->numberOfPages();
    // On page 2 of three Skip disappears and the next button starts to pulse. The screen and the
    // timer then hold each other until the timer is invalidated, on the next page change or in
    // finishOnboarding.
    if (currentPageNumber == count - 1) {
        close->setHidden(true);
        auto screen = self();  // the scheduled timer holds the screen, as the platform's does
        timer = Timer::scheduledTimer(2.4, true, [screen](const std::shared_ptr<Timer>&) { screen->nextButtonMove(); });
    }
    // Pressing next on page 2 makes the number 3, which is past the end and finishes onboarding
    // instead of scrolling.
    if (currentPageNumber >= count) {
        finishOnboarding();
        return;
    }
    const BrellumCategories page = brellumCategory(currentPageNumber).value_or(BrellumCategories::quelmoravint);
    outlet(pageController, "pageController")->setCurrentPage(currentPageNumber);
    updateTitleLabel(page);
    updateNextButtonTitle(page);
    // The end of this animated scroll is what starts the new page's video.
    pages->scrollToItem(IndexPath(currentPageNumber, 0), UICollectionViewScrollPositionCenteredHorizontally, true);
}

void OnboardingViewController::nextButtonAction(UIControl&) {
    ++currentPageNumber;
    showCurrentPage();
}

void OnboardingViewController::switchPhotoAction(UIControl& sender) { nextButtonAction(sender); }

void OnboardingViewController::closeButtonAction(UIControl&) { finishOnboarding(); }

void OnboardingViewController::updateTitleLabel(BrellumCategories page) {
    auto badge = outlet(newLabelText, "newLabelText");
    auto label = outlet(onboardingLabel, "onboardingLabel");
    // Hidden before the cross-fade, so the badge does not linger on a page that lacks it.
    badge->setHidden(true);
    UIView::transition(label, 0.3, UIViewAnimationOptionTransitionCrossDissolve, [label, badge, page] {
        label->setText(::title(page));
        if (page == BrellumCategories::changeBackground) badge->setHidden(false);
    });
}

void OnboardingViewController::updateNextButtonTitle(BrellumCategories page) {
    outlet(nextButton, "nextButton")->setTitle(buttonTitle(page), UIControlStateNormal);
}

// One pulse takes a delay of 2.0 plus 0.2 to shrink and 0.2 to return, 2.4 seconds in all, which
// equals the timer's interval. Changing one of these values means adjusting the others, or pulses
// will overlap.
void OnboardingViewController::nextButtonMove() {
    auto next = outlet(nextButton, "nextButton");
    std::weak_ptr<UIButton> weak = next;
    // The x scale stays negative because the button is mirrored at rest; a positive value would
    // flip it during the pulse. User interaction is allowed so that it can still be pressed while
    // animating.
    UIView::animate(0.2, 2.0, UIViewAnimationOptionAllowUserInteraction,
                    [next] { next->setTransform(CGAffineTransform::scale(-0.95, 0.95)); },
                    [weak](bool finished) {
                        // An interrupted shrink does not start the return animation.
                        if (!finished) return;
                        UIView::animate(0.2, 0, UIViewAnimationOptionAllowUserInteraction, [weak] {
                            if (auto button = weak.lock()) button->setTransform(kMirror);
                        });
                    });
}

void OnboardingViewController::finishOnboarding() {
    // Once only: later presses while the landing screen arrives change nothing, and the
    // pages below it go quiet.
    if (finished_) return;
    finished_ = true;
    timer->invalidate();
    if (auto pages = onboardCV.lock()) {
        // Cleared before stopping, because this screen stays in the navigation stack and a later
        // scroll end or app activation could otherwise start a video again.
        pages->isPlaybackEnabled = false;
        pages->stopAllVideos();
    }
    UserDefaults::standard()->set(false, CommonConstants::shouldShowOnboardingKey());
    auto landing = UIStoryboard::make("NewLanding")
                       ->instantiateViewController<NewLandingViewController>("NewLandingViewController");
    if (auto navigation = navigationController()) navigation->pushViewController(landing, true);
}
