#include "Src/Spiral/SpiralContentCollectionViewCell.h"

#include "Platform/UIKit/UIActivityIndicatorView.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UINib.h"
#include "Src/Portrait/ContentCellLoader.h"
#include "Src/Portrait/PictureFileCache.h"
#include "Src/Shell/NoneCollectionViewCell.h"
#include "Src/Shell/Outlet.h"
#include "Src/Spiral/SpiralModel.h"

namespace {

std::vector<std::shared_ptr<UIView>> makeCell(UIResponder*) {
    auto cell = std::make_shared<SpiralContentCollectionViewCell>(CGRect{{0, 0}, {64, 64}});
    cell->setBackgroundColor(UIColor::make(0.16, 0.16, 0.16, 1));
    auto picture = std::make_shared<UIImageView>(CGRect{{4, 4}, {56, 56}});
    picture->setContentMode(UIViewContentMode::scaleAspectFit);
    picture->autoresizingMask =
        static_cast<UIViewAutoresizing>(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    cell->contentView()->addSubview(picture);
    cell->spiralCellImage = picture;
    return {cell};
}

const bool registered = (UINib::registerNib("SpiralContentCollectionViewCell", makeCell), true);

}  // namespace

void SpiralContentCollectionViewCell::awakeFromNib() {
    UICollectionViewCell::awakeFromNib();
    setupLoader();
    setupAppearance();
}

void SpiralContentCollectionViewCell::prepareForReuse() {
    UICollectionViewCell::prepareForReuse();
    hideLoader();
}

void SpiralContentCollectionViewCell::setupAppearance() { setupContentCellAppearance(*this); }

void SpiralContentCollectionViewCell::configure(const SpiralModel& model) {
    const auto icon = model.getIconImage();
    requireImageView()->setImage(icon ? PictureFileCache::shared().picture(*icon) : nullptr);
}

void SpiralContentCollectionViewCell::setupLoader() { activityView = makeCellLoader(*this); }

void SpiralContentCollectionViewCell::layoutLoader() {
    if (activityView) layoutCellLoader(*activityView, *requireImageView(), *this);
}

void SpiralContentCollectionViewCell::showLoader() { showCellLoader(activityView.get()); }

void SpiralContentCollectionViewCell::hideLoader() { hideCellLoader(activityView.get()); }

std::shared_ptr<UIImageView> SpiralContentCollectionViewCell::requireImageView() const {
    return requireOutlet(spiralCellImage, "SpiralContentCollectionViewCell", "spiralCellImage");
}
