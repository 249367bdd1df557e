#include "Src/Portrait/PortraitAssetCollectionViewCell.h"

#include "Platform/QuartzCore/CALayer.h"
#include "Platform/UIKit/UIActivityIndicatorView.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UINib.h"
#include "Src/Portrait/ContentCellLoader.h"
#include "Src/Shell/NoneCollectionViewCell.h"
#include "Src/Shell/Outlet.h"

namespace {

std::vector<std::shared_ptr<UIView>> makeCell(UIResponder*) {
    auto cell = std::make_shared<PortraitAssetCollectionViewCell>(CGRect{{0, 0}, {64, 64}});
    cell->setBackgroundColor(UIColor::make(0.16, 0.16, 0.16, 1));
    auto picture = std::make_shared<UIImageView>(CGRect{{4, 4}, {56, 56}});
    picture->setContentMode(UIViewContentMode::scaleAspectFit);
    picture->autoresizingMask =
        static_cast<UIViewAutoresizing>(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    cell->contentView()->addSubview(picture);
    cell->assetImageView = picture;
    return {cell};
}

const bool registered = (UINib::registerNib("PortraitAssetCollectionViewCell", makeCell), true);

}  // namespace

void PortraitAssetCollectionViewCell::awakeFromNib() {
    UICollectionViewCell::awakeFromNib();
    setupAppearance();
    setupLoader();
}

void PortraitAssetCollectionViewCell::prepareForReuse() {
    UICollectionViewCell::prepareForReuse();
    hideLoader();
}

void PortraitAssetCollectionViewCell::setupAppearance() { setupContentCellAppearance(*this); }

void PortraitAssetCollectionViewCell::setSelectedLook(bool selected) { layer()->setBorderWidth(selected ? 1.5 : 0); }

void PortraitAssetCollectionViewCell::setupLoader() { activityView = makeCellLoader(*this); }

void PortraitAssetCollectionViewCell::layoutLoader() {
    if (activityView) layoutCellLoader(*activityView, *requireImageView(), *this);
}

void PortraitAssetCollectionViewCell::showLoader() { showCellLoader(activityView.get()); }

void PortraitAssetCollectionViewCell::hideLoader() { hideCellLoader(activityView.get()); }

std::shared_ptr<UIImageView> PortraitAssetCollectionViewCell::requireImageView() const {
    return requireOutlet(assetImageView, "PortraitAssetCollectionViewCell", "assetImageView");
}
