#pragma once
// The three paged onboarding pages. Exactly the page in view plays its video; a drag stops
// them all; a video that ends moves the pages on by one unless the user is dragging.

#include <memory>
#include <optional>
#include <vector>

#include "Platform/UIKit/UICollectionView.h"
#include "Src/Landing/BrellumCategories.h"
#include "Src/Landing/ViewControllerProtocol.h"

class OnboardingCVDelegate {
public:
    virtual ~OnboardingCVDelegate() = default;
    virtual void didChangePage(int page) = 0;
};

class OnboardingCollectionView : public UICollectionView,
                                 public UICollectionViewDataSource,
                                 public UICollectionViewDelegate,
                                 public ViewControllerProtocol {
public:
    static constexpr const char* reuseIdentifier = "OnboardingCollectionViewCell";

    OnboardingCollectionView(const CGRect& frame, std::shared_ptr<UICollectionViewFlowLayout> layout)
        : UICollectionView(frame, std::move(layout)) {}

    std::weak_ptr<OnboardingCVDelegate> onboardingCVDelegate;
    std::optional<CGSize> frameSize;
    bool isUserDragging = false;
    std::vector<BrellumCategories> categoryModels;
    // Cleared once onboarding is over: no page video plays again.
    bool isPlaybackEnabled = true;

    void awakeFromNib() override;
    virtual void setupCategoryModels();
    virtual int numberOfPages() const { return static_cast<int>(categoryModels.size()); }
    virtual void playVisibleVideo();
    virtual void stopAllVideos();
    virtual void advanceAfterVideoEnd();
    // The page in view: the offset over the page width, rounded up.
    int visiblePage() const;

    // Data source and delegate.
    int numberOfItemsInSection(UICollectionView& collectionView, int section) override;
    std::shared_ptr<UICollectionViewCell> cellForItemAt(UICollectionView& collectionView,
                                                        const IndexPath& indexPath) override;
    void didSelectItemAt(UICollectionView& collectionView, const IndexPath& indexPath) override;
    std::optional<CGSize> sizeForItemAt(UICollectionView&, UICollectionViewFlowLayout&, const IndexPath&) override;
    std::optional<UIEdgeInsets> insetForSectionAt(UICollectionView&, UICollectionViewFlowLayout&, int) override;
    std::optional<CGFloat> minimumLineSpacingForSectionAt(UICollectionView&, UICollectionViewFlowLayout&, int) override;
    std::optional<CGFloat> minimumInteritemSpacingForSectionAt(UICollectionView&, UICollectionViewFlowLayout&,
                                                               int) override;
    void scrollViewWillBeginDragging(UIScrollView& scrollView) override;
    void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(UIScrollView& scrollView) override;
    void scrollViewDidEndScrollingAnimation(UIScrollView& scrollView) override;

    // From the page cells' player views.
    void playerReachEnd() override;
    void appDidBecomeActive() override;

private:
    std::shared_ptr<OnboardingCollectionView> self();
    void reportPage(int page);
};
