/*
 * Serves as its own data source and delegate and decides which page's video runs. It does not turn
 * pages itself: a finished video or a settled swipe goes through reportPage to
 * onboardingCVDelegate, which scrolls the pages, and the end of that scroll starts the new video.
 * Both frameSize and onboardingCVDelegate must be set before playback begins, since visiblePage
 * and reportPage stop the program without them.
 */
#include "Src/Landing/OnboardingCollectionView.h"

#include <cmath>

#include "Platform/Foundation/Log.h"
#include "Platform/UIKit/UINib.h"
#include "Platform/UIKit/UIScreen.h"
#include "Src/Landing/OnboardingCollectionViewCell.h"
#include "Src/Shell/Outlet.h"

std::shared_ptr<OnboardingCollectionView> OnboardingCollectionView::self() {
    return std::static_pointer_cast<OnboardingCollectionView>(UICollectionView::shared_from_this());
}

// Until setupCategoryModels has run, categoryModels is empty and numberOfPages returns 0.
void OnboardingCollectionView::awakeFromNib() {
    UICollectionView::awakeFromNib();
    alwaysBounceVertical = true;
    dataSource = std::static_pointer_cast<UICollectionViewDataSource>(self());
    setDelegate(std::static_pointer_cast<UICollectionViewDelegate>(self()));
    registerNib(UINib::make(OnboardingCollectionViewCell::nibName), reuseIdentifier);
    setupCategoryModels();
}

// The size of this list is the page count. A fourth entry would also need Frame4.jpg,
// onboarding4.mp4, a fourth row in stopAllVideos and a fourth dot in the onboarding screen.
void OnboardingCollectionView::setupCategoryModels() {
    categoryModels = {BrellumCategories::quelmoravint, BrellumCategories::removeBackground,
                      BrellumCategories::changeBackground};
}

int OnboardingCollectionView::numberOfItemsInSection(UICollectionView&, int) { return numberOfPages(); }

std::shared_ptr<UICollectionViewCell> OnboardingCollectionView::cellForItemAt(UICollectionView&,
                                                                              const IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<OnboardingCollectionViewCell>(dequeueReusableCell(reuseIdentifier, indexPath));
    if (!cell) fatalError("OnboardingCollectionView: dequeued cell is not an OnboardingCollectionViewCell");
    // Set on each dequeue, because this is how the end of a video and the app's activation reach
    // playerReachEnd and appDidBecomeActive.
    if (auto player = cell->videoPlayerView.lock())
        player->viewCtrlDelegate = std::static_pointer_cast<ViewControllerProtocol>(self());
    // Rows count from 0 but pages and their resources from 1, so row 0 shows page 1. The label and
    // setupCell get the same number, which keeps the cell's draw from scheduling a reload.
    const int page = indexPath.row() + 1;
    requireOutlet(cell->cellNo, "OnboardingCollectionViewCell", "cellNo")->setText(std::to_string(page));
    cell->setupCell(page);
    const int row = indexPath.row();
    cell->configureCell(row < numberOfPages() ? categoryModels[row] : BrellumCategories::none, true);
    return cell;
}

void OnboardingCollectionView::didSelectItemAt(UICollectionView&, const IndexPath& indexPath) {
    Log::print(std::to_string(indexPath.row()) + " No. Cell selected");
}

// Full-screen items with zero insets and spacing put page n at offset n times the width, which the
// page arithmetic below depends on.
std::optional<CGSize> OnboardingCollectionView::sizeForItemAt(UICollectionView&, UICollectionViewFlowLayout&,
                                                              const IndexPath&) {
    return UIScreen::main()->bounds().size;
}

std::optional<UIEdgeInsets> OnboardingCollectionView::insetForSectionAt(UICollectionView&, UICollectionViewFlowLayout&,
                                                                        int) {
    return UIEdgeInsets{};
}

std::optional<CGFloat> OnboardingCollectionView::minimumLineSpacingForSectionAt(UICollectionView&,
                                                                                UICollectionViewFlowLayout&, int) {
    return 0;
}

std::optional<CGFloat> OnboardingCollectionView::minimumInteritemSpacingForSectionAt(UICollectionView&,
                                                                                     UICollectionViewFlowLayout&, int) {
    return 0;
}

int OnboardingCollectionView::visiblePage() const {
    if (!frameSize) fatalError("OnboardingCollectionView: frameSize is not set");
    const double ratio = contentOffset().x / frameSize->width;
    // With a width of 390, offset 390 gives page 1 and offset 400 (1.03) gives page 2. A zero
    // width yields infinity or NaN, which becomes page 0 instead of an undefined integer
    // conversion.
    const int page = std::isfinite(ratio) ? static_cast<int>(std::ceil(ratio)) : 0;
    Log::print("lkl: " + std::to_string(page));
    return page;
}

void OnboardingCollectionView::stopAllVideos() {
    for (int row : {0, 1, 2}) {
        // A page scrolled out of view may have no cell; the cast then gives null and the row is
        // skipped.
        if (auto cell = std::dynamic_pointer_cast<OnboardingCollectionViewCell>(cellForItem(IndexPath(row, 0))))
            cell->stopVideo();
    }
}

void OnboardingCollectionView::playVisibleVideo() {
    if (!isPlaybackEnabled) return;
    // Stopping first silences the page just left, and also stops the visible page before it is
    // played again.
    stopAllVideos();
    const int page = visiblePage();
    if (auto cell = std::dynamic_pointer_cast<OnboardingCollectionViewCell>(cellForItem(IndexPath(page, 0))))
        cell->playVideo();
}

void OnboardingCollectionView::reportPage(int page) {
    auto owner = onboardingCVDelegate.lock();
    if (!owner) fatalError("OnboardingCollectionView: onboardingCVDelegate is not set");
    owner->didChangePage(page);
}

void OnboardingCollectionView::advanceAfterVideoEnd() {
    const int page = visiblePage();
    // From page 0 this reports page 1; on page 2 of three, 3 < 3 fails and the last page stays.
    if (page + 1 < numberOfPages()) reportPage(page + 1);
}

void OnboardingCollectionView::playerReachEnd() {
    if (!isUserDragging) advanceAfterVideoEnd();
}

void OnboardingCollectionView::appDidBecomeActive() { playVisibleVideo(); }

void OnboardingCollectionView::scrollViewWillBeginDragging(UIScrollView&) {
    isUserDragging = true;
    stopAllVideos();
}

void OnboardingCollectionView::scrollViewDidEndDragging(UIScrollView&, bool willDecelerate) {
    // The pages are still moving, so scrollViewDidEndDecelerating finishes the job and
    // isUserDragging stays true until then.
    if (willDecelerate) return;
    playVisibleVideo();
    isUserDragging = false;
}

void OnboardingCollectionView::scrollViewDidEndDecelerating(UIScrollView& scrollView) {
    const int width = static_cast<int>(scrollView.frame().size.width);
    // At rest on the third page, 780 / 390 gives 2. A zero width gives page 0 rather than a
    // division by zero.
    const int page = width != 0 ? static_cast<int>(scrollView.contentOffset().x) / width : 0;
    reportPage(page);
    playVisibleVideo();
    isUserDragging = false;
}

// Animated scrolls started by the onboarding screen end here and not in the drag callbacks, so
// this starts the video after a button press or an automatic advance.
void OnboardingCollectionView::scrollViewDidEndScrollingAnimation(UIScrollView&) { playVisibleVideo(); }
