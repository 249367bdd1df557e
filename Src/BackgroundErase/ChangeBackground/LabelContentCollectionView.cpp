// The category tab strip: its own data source and delegate, measuring each tab by its text.

#include "Src/BackgroundErase/ChangeBackground/LabelContentCollectionView.h"

#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UINib.h"
#include "Src/BackgroundErase/ChangeBackground/LabelContentCollectionViewCell.h"

// A missing data model stops the program, but a missing text is a normal answer that callers turn
// into an empty string.
std::optional<std::string> LabelModel::labelText() const {
    if (!dataModel) fatalError("LabelModel: no data model");
    return dataModel->labelText;
}

LabelContentCollectionView::LabelContentCollectionView(const CGRect& frame,
                                                       std::shared_ptr<UICollectionViewFlowLayout> layout)
    : UICollectionView(frame, std::move(layout)) {}

// cellID serves as both nib name and reuse identifier, and has to be registered before
// cellForItemAt dequeues with it.
void LabelContentCollectionView::awakeFromNib() {
    UICollectionView::awakeFromNib();
    registerNib(UINib::make(cellID), cellID);
}

// Replacing the models also moves the highlight back to the first tab, through setupDelegates. No
// reload is requested here.
void LabelContentCollectionView::setData(std::vector<std::shared_ptr<LabelModel>> data) {
    arrayLabelData = std::move(data);
    setupDelegates();
}

void LabelContentCollectionView::setupDelegates() {
    // shared_from_this needs the strip to be owned by a shared_ptr already, so this cannot run
    // from the constructor.
    auto me = std::static_pointer_cast<LabelContentCollectionView>(shared_from_this());
    setDelegate(std::static_pointer_cast<UICollectionViewDelegate>(me));
    dataSource = std::static_pointer_cast<UICollectionViewDataSource>(me);
    selectedRow = 0;
}

// Rows outside the list give null instead of failing: with three models, rows 0 to 2 answer and
// row 3 does not.
std::shared_ptr<LabelModel> LabelContentCollectionView::modelAt(const IndexPath& indexPath) const {
    const int row = indexPath.row();
    if (row < 0 || static_cast<std::size_t>(row) >= arrayLabelData.size()) return nullptr;
    return arrayLabelData[static_cast<std::size_t>(row)];
}

// A tab that has no cell at the moment is skipped; it gets its look from typeFor when its cell is
// made or displayed.
void LabelContentCollectionView::setCellType(const IndexPath& indexPath, LabelCellType type) {
    if (auto cell = std::dynamic_pointer_cast<LabelContentCollectionViewCell>(cellForItem(indexPath)))
        cell->setCellType(type);
}

CGFloat LabelContentCollectionView::textWidth(int row) const {
    auto model = modelAt(IndexPath{row, 0});
    const std::string text = model ? model->labelText().value_or("") : "";
    // The tabs are measured in the design's font; without it the system font stands in.
    auto font = UIFont::named("DMSans-Regular", 13);
    if (!font) font = UIFont::systemFont(13);
    return font->sizeOfText(text).width;
}

// The look is derived from selectedRow each time, so no cell has to remember whether it was
// highlighted.
LabelCellType LabelContentCollectionView::typeFor(int row) const {
    return row == selectedRow ? LabelCellType::selectedType : LabelCellType::notSelectedType;
}

int LabelContentCollectionView::numberOfItemsInSection(UICollectionView&, int) {
    return static_cast<int>(arrayLabelData.size());
}

std::shared_ptr<UICollectionViewCell> LabelContentCollectionView::cellForItemAt(UICollectionView&,
                                                                                const IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<LabelContentCollectionViewCell>(dequeueReusableCell(cellID, indexPath));
    if (!cell) fatalError("invalid cell type");
    if (auto model = modelAt(indexPath)) cell->configure(*model);
    // A recycled cell may carry another tab's highlight, so the look is set on each pass.
    cell->setCellType(typeFor(indexPath.row()));
    return cell;
}

void LabelContentCollectionView::willDisplay(UICollectionView&, UICollectionViewCell& cell,
                                             const IndexPath& indexPath) {
    auto* tab = dynamic_cast<LabelContentCollectionViewCell*>(&cell);
    if (!tab) return;
    if (auto underline = tab->underLineView.lock()) underline->layer()->setCornerRadius(1);
    // The selection can change between making a cell and showing it, so the look is applied again.
    tab->setCellType(typeFor(indexPath.row()));
}

void LabelContentCollectionView::didSelectItemAt(UICollectionView&, const IndexPath& indexPath) {
    scrollToItem(indexPath, UICollectionViewScrollPositionCenteredHorizontally, true);
    // The owner is told before selectedRow changes, so during the callback it still reads the
    // previous row.
    if (auto owner = labelDelegate.lock()) owner->didSelectLabel(modelAt(indexPath));
    // The old tab must be dimmed while selectedRow still points at it. A tap on the highlighted
    // tab dims it and then lights it again, so it ends highlighted.
    setCellType(IndexPath{selectedRow, 0}, LabelCellType::notSelectedType);
    selectedRow = indexPath.row();
    setCellType(IndexPath{selectedRow, 0}, LabelCellType::selectedType);
}

CGSize LabelContentCollectionView::itemSize(const IndexPath& indexPath) {
    // The 16 points are the underline's 8-point margins on both sides. A text 41 points wide gives
    // a 57-point tab, and CELL_WIDTH keeps the last width measured.
    CELL_WIDTH = textWidth(indexPath.row()) + 16;
    return CGSize{CELL_WIDTH, CELL_HEIGHT};
}

PickerSpacing LabelContentCollectionView::pickerSpacing() const {
    return {UIEdgeInsets{TOP_SPACE, LEFT_SPACE, BOTTOM_SPACE, RIGHT_SPACE}, CELL_GAP_HORIZONTAL, CELL_GAP_VERTICAL};
}
