/*
 * Dresses a picker cell and its spinner, leaving appearance and spinner geometry to shared
 * helpers. The spinner is made in awakeFromNib, placed by layoutLoader and then shown or hidden by
 * the picker.
 */
#include "Src/Portrait/PortraitAssetCollectionViewCell.h"

#include "Platform/QuartzCore/CALayer.h"
#include "Platform/UIKit/UIActivityIndicatorView.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UINib.h"
#include "Src/Shell/ContentCellLoader.h"
#include "Src/Shell/NoneCollectionViewCell.h"
#include "Src/Shell/Outlet.h"

namespace {

// The comma expression runs the registration during static initialisation and yields true, so the
// nib can be made by name later.
const bool registered = (UINib::registerNib("PortraitAssetCollectionViewCell",
                                             [](UIResponder*) { return makeContentCell(&PortraitAssetCollectionViewCell::assetImageView); }),
                          true);

}  // namespace

void PortraitAssetCollectionViewCell::awakeFromNib() {
    UICollectionViewCell::awakeFromNib();
    setupAppearance();
    setupLoader();
}

void PortraitAssetCollectionViewCell::prepareForReuse() {
    UICollectionViewCell::prepareForReuse();
    // A cell recycled in mid-download must not carry its spinner to another row.
    hideLoader();
}

void PortraitAssetCollectionViewCell::setupAppearance() { setupContentCellAppearance(*this); }

// Width 0 removes the border, so the same call both sets and clears the look.
void PortraitAssetCollectionViewCell::setSelectedLook(bool selected) { layer()->setBorderWidth(selected ? 1.5 : 0); }

void PortraitAssetCollectionViewCell::setupLoader() { activityView = makeCellLoader(*this); }

void PortraitAssetCollectionViewCell::layoutLoader() {
    // Before awakeFromNib there is no spinner, and the call does nothing.
    if (activityView) layoutCellLoader(*activityView, *requireImageView(), *this);
}

void PortraitAssetCollectionViewCell::showLoader() { showCellLoader(activityView.get()); }

void PortraitAssetCollectionViewCell::hideLoader() { hideCellLoader(activityView.get()); }

std::shared_ptr<UIImageView> PortraitAssetCollectionViewCell::requireImageView() const {
    return requireOutlet(assetImageView, "PortraitAssetCollectionViewCell", "assetImageView");
}
