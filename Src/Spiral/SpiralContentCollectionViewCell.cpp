/*
 * Puts a set's icon into a strip cell and runs the spinner over it, handing the drawing and layout
 * to the content cell helpers. Waking from the nib creates the spinner that the layout, show and
 * hide calls then work on. Reuse hides that spinner, and configure replaces the picture.
 */
#include "Src/Spiral/SpiralContentCollectionViewCell.h"

#include "Platform/UIKit/UIActivityIndicatorView.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UINib.h"
#include "Src/Services/PictureFileCache.h"
#include "Src/Shell/ContentCellLoader.h"
#include "Src/Shell/NoneCollectionViewCell.h"
#include "Src/Shell/Outlet.h"
#include "Src/Spiral/SpiralModel.h"

namespace {

// The comma expression turns the call into a constant's initialiser, so the nib is registered
// during static initialisation and no screen has to do it.
const bool registered = (UINib::registerNib("SpiralContentCollectionViewCell",
                                             [](UIResponder*) { return makeContentCell(&SpiralContentCollectionViewCell::spiralCellImage); }),
                          true);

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
    // A set without an icon passes a null picture, which clears what the reused cell showed for
    // its former row.
    requireImageView()->setImage(icon ? PictureFileCache::shared().picture(*icon) : nullptr);
}

void SpiralContentCollectionViewCell::setupLoader() { activityView = makeCellLoader(*this); }

void SpiralContentCollectionViewCell::layoutLoader() {
    // Before awakeFromNib there is no spinner to place, so an early layout pass does nothing.
    if (activityView) layoutCellLoader(*activityView, *requireImageView(), *this);
}

void SpiralContentCollectionViewCell::showLoader() { showCellLoader(activityView.get()); }

void SpiralContentCollectionViewCell::hideLoader() { hideCellLoader(activityView.get()); }

std::shared_ptr<UIImageView> SpiralContentCollectionViewCell::requireImageView() const {
    return requireOutlet(spiralCellImage, "SpiralContentCollectionViewCell", "spiralCellImage");
}
