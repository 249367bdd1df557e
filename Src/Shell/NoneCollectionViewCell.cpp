/*
 * Builds the "none" cell in code under a nib name and gives it the look it shares with the content
 * cells. Waking from the nib sets the corners and border colour once; after that, selection
 * changes only the border's width.
 */
#include "Src/Shell/NoneCollectionViewCell.h"

#include "Platform/QuartzCore/CALayer.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UINib.h"
#include "Src/Extensions/UIViewExtensions.h"

namespace {

// The cell's content: the "none" sign in the middle.
std::vector<std::shared_ptr<UIView>> makeCell(UIResponder*) {
    auto cell = std::make_shared<NoneCollectionViewCell>(CGRect{{0, 0}, {64, 64}});
    cell->setBackgroundColor(UIColor::make(0.17, 0.17, 0.18, 1));
    auto sign = std::make_shared<UIImageView>(UIImage::named("NoneIcon"));
    // Centred in the 64-point cell: (64 - 32) / 2 = 16. The four flexible margins keep it centred
    // at other cell sizes.
    sign->setFrame({{16, 16}, {32, 32}});
    sign->setContentMode(UIViewContentMode::scaleAspectFit);
    sign->autoresizingMask = static_cast<UIViewAutoresizing>(
        UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
        UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
    cell->contentView()->addSubview(sign);
    return {cell};
}

// The comma expression runs the registration during static initialisation, before the nib is asked
// for by name.
const bool registered = (UINib::registerNib("NoneCollectionViewCell", makeCell), true);

}  // namespace

void NoneCollectionViewCell::awakeFromNib() {
    UICollectionViewCell::awakeFromNib();
    setupCell();
}

void NoneCollectionViewCell::setupCell() { setupContentCellAppearance(*this); }

void NoneCollectionViewCell::setSelectedLook(bool selected) { layer()->setBorderWidth(selected ? 1.5 : 0); }

void setupContentCellAppearance(UIView& cell) {
    roundCorners(cell, 10);
    // Only the border and background follow the rounded corners.
    cell.setClipsToBounds(false);
    // Without the named colour the layer keeps the border colour it had.
    if (auto accent = UIColor::named("BaseAccentColor")) cell.layer()->setBorderColor(accent->cgColor());
}
