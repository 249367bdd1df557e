/*
 * Shows one onboarding page as a still picture with a video over it. The cell is built in code and
 * registered under its nib name, then setupCell loads the picture and video for a page number and
 * records it in loadedPage_. The draw method compares that record with the number in the hidden
 * cellNo label and schedules a reload if they differ. Playing and stopping are passed on to the
 * player view.
 */
#include "Src/Landing/OnboardingCollectionViewCell.h"

#include <charconv>

#include "Platform/AVFoundation/AVAsset.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Log.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UINib.h"
#include "Src/Shell/Outlet.h"

namespace {

// The page's nib: the still under the video, and the page number kept out of sight.
std::vector<std::shared_ptr<UIView>> makePageCell(UIResponder*) {
    auto cell = std::make_shared<OnboardingCollectionViewCell>();
    auto content = cell->contentView();
    content->setBackgroundColor(UIColor::black());
    const auto fill = static_cast<UIViewAutoresizing>(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    auto still = std::make_shared<UIImageView>(content->bounds());
    still->setContentMode(UIViewContentMode::scaleAspectFill);
    still->autoresizingMask = fill;
    auto player = std::make_shared<BasePlayerView>(content->bounds());
    player->autoresizingMask = fill;
    auto number = std::make_shared<UILabel>(CGRect{});
    number->setHidden(true);
    // Later subviews lie on top, so the player covers the still, and the still shows wherever the
    // player has nothing to draw.
    content->addSubview(still);
    content->addSubview(player);
    content->addSubview(number);
    // These outlets are weak; the content view keeps the three views alive.
    cell->firstFrame = still;
    cell->videoPlayerView = player;
    cell->cellNo = number;
    return {cell};
}

// The variable exists only so that registration runs during static initialization, before the
// collection view asks for this nib.
const bool pageCellNib = (UINib::registerNib(OnboardingCollectionViewCell::nibName, makePageCell), true);

}  // namespace

void OnboardingCollectionViewCell::awakeFromNib() {
    UICollectionViewCell::awakeFromNib();
    if (auto player = videoPlayerView.lock()) {
        // Matches the still's scaleAspectFill, so picture and video are cropped by the same rule.
        player->videoGravity = AVLayerVideoGravityResizeAspectFill;
        player->boolShouldPauseAtEnd = true;
    }
}

void OnboardingCollectionViewCell::configureCell(BrellumCategories, bool) {}

void OnboardingCollectionViewCell::playVideo() {
    if (auto player = videoPlayerView.lock()) player->play();
}

void OnboardingCollectionViewCell::stopVideo() {
    if (auto player = videoPlayerView.lock()) player->stop();
}

std::optional<URL> OnboardingCollectionViewCell::videoURL(int pageNumber) const {
    return Bundle::main().urlForResource("onboarding" + std::to_string(pageNumber), "mp4");
}

// Page 2 needs Frame2.jpg and onboarding2.mp4 in the bundle; if either is missing the program
// stops, so both must ship with each page.
void OnboardingCollectionViewCell::setupCell(int pageNumber) {
    imageName = "Frame" + std::to_string(pageNumber) + ".jpg";
    auto picture = UIImage::named(*imageName);
    if (!picture) fatalError("OnboardingCollectionViewCell: picture " + *imageName + " is missing from the bundle");
    requireOutlet(firstFrame, "OnboardingCollectionViewCell", "firstFrame")->setImage(picture);
    const auto url = videoURL(pageNumber);
    if (!url) fatalError("OnboardingCollectionViewCell: video onboarding" + std::to_string(pageNumber) + ".mp4 is missing");
    // Recorded only after both resources are found, so it never names a page that failed to load.
    loadedPage_ = pageNumber;
    if (auto player = videoPlayerView.lock()) player->setupWith(AVURLAsset::URLAssetWithURL(*url), true);
}

void OnboardingCollectionViewCell::draw(const CGRect&) {
    // The label must hold a number before the first draw.
    const std::string text = requireOutlet(cellNo, "OnboardingCollectionViewCell", "cellNo")->text();
    int page = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), page);
    // The whole text must be a number: "2" passes, while "2a" stops at the letter and is rejected.
    if (error != std::errc() || end != text.data() + text.size())
        fatalError("OnboardingCollectionViewCell: cellNo holds no page number: '" + text + "'");
    // Drawing happens on every frame here: reload only a page that differs from the one
    // loaded, and outside the drawing pass, so a playing video is never reset by a redraw.
    if (loadedPage_ == page) return;
    std::weak_ptr<OnboardingCollectionViewCell> weak =
        std::static_pointer_cast<OnboardingCollectionViewCell>(shared_from_this());
    DispatchQueue::main()->async([weak, page] {
        // Several draws can queue this block before the first one runs; checking again lets one
        // load the page and the rest do nothing.
        if (auto cell = weak.lock(); cell && cell->loadedPage_ != page) cell->setupCell(page);
    });
}
