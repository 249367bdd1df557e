// The background picker's cell and its nib: a rounded thumbnail with a caption below and the
// rotating ring over it while the item downloads.

#include "Src/BackgroundErase/ChangeBackground/CustomCell.h"

#include "Platform/UIKit/UIActivityIndicatorView.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UINib.h"
#include "Src/Extensions/UIViewExtensions.h"
#include "Src/Shell/Outlet.h"

namespace {

// The cell's outlets are weak, so the picture and caption live only because the content view takes
// them as subviews before this function returns. Both outlets are filled here since awakeFromNib
// requires the image view.
std::vector<std::shared_ptr<UIView>> makePickerCell(UIResponder*) {
    auto cell = std::make_shared<CustomCell>(CGRect{{0, 0}, {64, 64}});
    auto content = cell->contentView();
    auto picture = std::make_shared<UIImageView>(content->bounds());
    picture->setContentMode(UIViewContentMode::scaleAspectFill);
    picture->setClipsToBounds(true);
    picture->autoresizingMask =
        static_cast<UIViewAutoresizing>(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // The caption has no text of its own; only its colour follows the selection.
    auto caption = std::make_shared<UILabel>(CGRect{{0, 64}, {64, 0}});
    caption->setFont(UIFont::systemFont(10));
    content->addSubview(picture);
    content->addSubview(caption);
    cell->imageView = picture;
    cell->label = caption;
    return {cell};
}

// The comma expression is there for its side effect: the nib is registered while static objects
// are initialised, and the constant just takes the value true.
const bool kPickerCellNib = (UINib::registerNib("CustomCell", makePickerCell), true);

}  // namespace

void CustomCell::awakeFromNib() {
    UICollectionViewCell::awakeFromNib();
    requireOutlet(imageView, "CustomCell", "imageView")->layer()->setCornerRadius(10);
    setupActivityView();
    setupCellBorder();
}

// A recycled cell may still be spinning for its previous item. The picture, selection border and
// tile background are not reset here, so whoever fills the cell must set them again.
void CustomCell::prepareForReuse() {
    UICollectionViewCell::prepareForReuse();
    stopSpinner();
}

// Needed once per cell, since a second call would add another ring beside the first. The ring goes
// on the cell itself, not on the content view, and starts stopped and hidden.
void CustomCell::setupActivityView() {
    activityView = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::ringClipRotate);
    activityView->color = UIColor::white(1, 0.5);
    activityView->autoresizingMask =
        static_cast<UIViewAutoresizing>(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    addSubview(activityView);
    stopSpinner();
}

void CustomCell::layoutActivityView() {
    if (!activityView) return;
    activityView->setFrame(requireOutlet(imageView, "CustomCell", "imageView")->bounds());
    // The centre comes from the cell's own bounds because the ring is a direct subview of the
    // cell.
    activityView->setCenter({bounds().size.width / 2, bounds().size.height / 2});
    activityView->setTransform(CGAffineTransform::scale(0.7, 0.7));
}

void CustomCell::startSpinner() {
    if (!activityView) return;
    activityView->setHidden(false);
    activityView->startAnimating();
}

// Hiding as well as stopping keeps a motionless ring from resting on the thumbnail.
void CustomCell::stopSpinner() {
    if (!activityView) return;
    activityView->stopAnimating();
    activityView->setHidden(true);
}

void CustomCell::setupCellBorder() {
    roundCorners(*this, 10);
    // Set after roundCorners so that this value is the one that stands.
    setClipsToBounds(false);
    layer()->setBorderColor(UIColor::named("BaseAccentColor")->cgColor());
}

// The border belongs to the thumbnail's layer and follows its rounded corners. The image view is
// required, while a missing caption is simply skipped.
void CustomCell::applySelectedStyle() {
    auto picture = requireOutlet(imageView, "CustomCell", "imageView");
    picture->layer()->setBorderWidth(2);
    picture->layer()->setBorderColor(UIColor::make(1, 0.84, 0.19, 1)->cgColor());
    if (auto caption = label.lock()) caption->setTextColor(UIColor::make(92 / 255.0, 194 / 255.0, 235 / 255.0, 1));
}

void CustomCell::applyUnselectedStyle() {
    // Zero width is enough to hide the border, so its colour can stay as it was.
    requireOutlet(imageView, "CustomCell", "imageView")->layer()->setBorderWidth(0);
    if (auto caption = label.lock()) caption->setTextColor(UIColor::white());
}

void CustomCell::applyTileBackground() {
    layer()->setBackgroundColor(UIColor::make(0.16, 0.16, 0.16, 1)->cgColor());
    layer()->setCornerRadius(10);
}

void CustomCell::setPicture(const std::shared_ptr<UIImage>& picture) {
    requireOutlet(imageView, "CustomCell", "imageView")->setImage(picture);
}
