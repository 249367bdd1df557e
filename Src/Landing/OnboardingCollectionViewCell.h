#pragma once
// One onboarding page: its still first frame and its video, found from the page number.
// The cell never starts or stops the video by itself: the onboarding pages tell it when.

#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/URL.h"
#include "Platform/UIKit/UICollectionViewCell.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UILabel.h"
#include "Src/Landing/BasePlayerView.h"
#include "Src/Landing/BrellumCategories.h"

class OnboardingCollectionViewCell : public UICollectionViewCell {
public:
    static constexpr const char* nibName = "OnboardingCollectionViewCell";

    using UICollectionViewCell::UICollectionViewCell;

    std::weak_ptr<BasePlayerView> videoPlayerView;
    std::weak_ptr<UILabel> cellNo;
    std::weak_ptr<UIImageView> firstFrame;
    std::optional<std::string> imageName;

    void awakeFromNib() override;
    virtual void configureCell(BrellumCategories category, bool switchState);
    virtual void playVideo();
    virtual void stopVideo();
    virtual void setupCell(int pageNumber);
    virtual std::optional<URL> videoURL(int pageNumber) const;
    // Makes sure the page shown is the one cellNo names.
    void draw(const CGRect& rect) override;

private:
    std::optional<int> loadedPage_;
};
