// The category tab cell and its nib: the text centred above a short underline.

#include "Src/BackgroundErase/ChangeBackground/LabelContentCollectionViewCell.h"

#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UINib.h"
#include "Src/Shell/Outlet.h"

namespace {

constexpr const char* kOwner = "LabelContentCollectionViewCell";

// The label and underline are held by the content view, as the cell's own outlets to them are
// weak.
std::vector<std::shared_ptr<UIView>> makeTabCell(UIResponder*) {
    auto cell = std::make_shared<LabelContentCollectionViewCell>(CGRect{{0, 0}, {64, 64}});
    auto content = cell->contentView();
    auto label = std::make_shared<UILabel>(CGRect{{0, 18}, {64, 22}});
    auto font = UIFont::named("DMSans-Regular", 13);
    label->setFont(font ? font : UIFont::systemFont(13));
    label->setTextAlignment(NSTextAlignment::center);
    label->autoresizingMask = UIViewAutoresizingFlexibleWidth;
    // The margins are 8 points on each side, 8 + 48 + 8 = 64. The flexible width keeps them, so a
    // 57-point tab has a 41-point underline.
    auto underline = std::make_shared<UIView>(CGRect{{8, 44}, {48, 2}});
    underline->setBackgroundColor(UIColor::make(1, 0.87, 0.2, 1));
    underline->autoresizingMask = UIViewAutoresizingFlexibleWidth;
    content->addSubview(label);
    content->addSubview(underline);
    cell->labelText = label;
    cell->underLineView = underline;
    return {cell};
}

// The registered name has to equal the strip's cellID, which is used to look the nib up.
const bool kTabNib = (UINib::registerNib("LabelContentCollectionViewCell", makeTabCell), true);

}  // namespace

void LabelContentCollectionViewCell::configure(const LabelModel& model) {
    // An absent text is written as an empty one, which clears what a recycled cell showed before.
    requireOutlet(labelText, kOwner, "labelText")->setText(model.labelText().value_or(""));
}

void LabelContentCollectionViewCell::setCellType(LabelCellType type) {
    auto underline = requireOutlet(underLineView, kOwner, "underLineView");
    auto label = requireOutlet(labelText, kOwner, "labelText");
    underline->layer()->setCornerRadius(1);
    // Underline and colour are both set for either type, so the call can be repeated on a cell in
    // any earlier state.
    const bool selected = type == LabelCellType::selectedType;
    underline->setHidden(!selected);
    label->setTextColor(selected ? selectedTextColor : otherTextColor);
}
