/*
 * Builds the chooser's cell in code under a nib name and switches its border and spinner. The
 * static registration makes the name known to UINib, awakeFromNib adds the spinner and fixed
 * appearance, and the collection view then calls the show and hide methods as rows appear or
 * downloads end.
 */
#include "Src/BlurAndDoubleExposure/OverlayCollectionViewCell.h"

#include "Platform/QuartzCore/CALayer.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UINib.h"
#include "Src/Extensions/UIViewExtensions.h"

namespace {

std::vector<std::shared_ptr<UIView>> makeCell(UIResponder*) {
    auto cell = std::make_shared<OverlayCollectionViewCell>(CGRect{{0, 0}, {60, 60}});
    auto picture = std::make_shared<UIImageView>(CGRect{{0, 0}, {60, 60}});
    picture->setContentMode(UIViewContentMode::scaleAspectFill);
    picture->setClipsToBounds(true);
    cell->contentView()->addSubview(picture);
    // The cell's thumb is a weak pointer; the content view's subview list is what keeps the
    // picture alive after this function returns.
    cell->thumb = picture;
    return {cell};
}

// The comma expression runs the registration during static initialisation and yields true merely
// to give the constant a value.
const bool registered = (UINib::registerNib("OverlayCollectionViewCell", makeCell), true);

}  // namespace

void OverlayCollectionViewCell::awakeFromNib() {
    UICollectionViewCell::awakeFromNib();
    activityView = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::white);
    activityView->color = UIColor::white(1, 0.5);
    activityView->autoresizingMask =
        static_cast<UIViewAutoresizing>(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    addSubview(activityView);
    hideActivity();
    setupAppearance();
}

void OverlayCollectionViewCell::prepareForReuse() {
    UICollectionViewCell::prepareForReuse();
    // The border is left alone here, because willDisplay sets or clears it for the new row.
    hideActivity();
}

void OverlayCollectionViewCell::setupAppearance() {
    roundCorners(*this, 10);
    // The colour is set once; selection afterwards changes just the border width, between 2 and 0.
    layer()->setBorderColor(UIColor::named("BaseAccentColor")->cgColor());
}

void OverlayCollectionViewCell::showSelection() { layer()->setBorderWidth(2); }

void OverlayCollectionViewCell::hideSelection() { layer()->setBorderWidth(0); }

void OverlayCollectionViewCell::showActivity() {
    // The spinner is null until awakeFromNib has run, so earlier calls do nothing.
    if (!activityView) return;
    activityView->setHidden(false);
    activityView->startAnimating();
}

void OverlayCollectionViewCell::hideActivity() {
    if (!activityView) return;
    activityView->stopAnimating();
    activityView->setHidden(true);
}

void OverlayCollectionViewCell::layoutActivityView() {
    if (!activityView) return;
    auto picture = thumb.lock();
    activityView->setFrame(picture ? picture->bounds() : bounds());
    activityView->setCenter({bounds().size.width / 2, bounds().size.height / 2});
    activityView->setTransform(CGAffineTransform::scale(0.6, 0.6));
}
