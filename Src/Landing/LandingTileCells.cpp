/*
 * Builds the two kinds of landing tile in code and fills them from their view models. The makers
 * are registered under the cells' nib names during static initialization, so asking for such a nib
 * runs a maker that creates the cell, adds its views and sets its outlets. Later configure copies
 * the model's texts and picture into those outlets, so a model has to be set before it is called.
 */
#include "Src/Landing/NewLandingCVCell.h"
#include "Src/Landing/QuelmoravintCell.h"

#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UINib.h"
#include "Src/Landing/LoopVideoPlayer.h"
#include "Src/Shell/Outlet.h"

namespace {

const CellViewModel& requireModel(const std::optional<CellViewModel>& model, const char* cell) {
    if (!model) fatalError(std::string(cell) + ": configure without a view model");
    // The reference points into the cell's own optional, so it holds only until the model is
    // replaced.
    return *model;
}

// A missing text becomes an empty one, so a cell used again does not keep the title of its earlier
// model.
void show(UILabel& label, const std::optional<std::string>& text) { label.setText(text.value_or("")); }

// Tiles are laid out for a 375-point row; the list resizes the cell to its own width.
const CGRect kTileFrame{{0, 0}, {375, 126.7396}};

std::shared_ptr<UILabel> makeLabel(UIView& cell, const CGRect& frame, UIFontRef font) {
    auto label = std::make_shared<UILabel>(frame);
    label->setFont(std::move(font));
    label->setTextColor(UIColor::white());
    // Only the width stretches and the margins stay. If the content view grows from 375 to 414
    // points, a 220-point label becomes 259 wide.
    label->autoresizingMask = UIViewAutoresizingFlexibleWidth;
    cell.addSubview(label);
    return label;
}

std::shared_ptr<UIImageView> makePicture(UIView& cell) {
    auto picture = std::make_shared<UIImageView>(cell.bounds());
    picture->setContentMode(UIViewContentMode::scaleAspectFill);
    // Aspect fill lets the image extend past the view on one axis, and without clipping it would
    // be drawn over neighbouring tiles.
    picture->setClipsToBounds(true);
    picture->autoresizingMask =
        static_cast<UIViewAutoresizing>(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    cell.addSubview(picture);
    return picture;
}

// Both cells carry the same three labels over their picture.
template <typename Cell>
void addTitles(Cell& cell, UIView& content) {
    // The first two labels touch, 24 + 26 being 50, and the second ends at 82. The third starts at
    // 92 and ends at 112, inside the 126.7396-point tile.
    cell.firstTitleLabel = makeLabel(content, CGRect{{20, 24}, {220, 26}}, UIFont::systemFont(18));
    cell.secondTitleLabel = makeLabel(content, CGRect{{20, 50}, {220, 32}}, UIFont::boldSystemFont(26));
    cell.cellBottomLabel = makeLabel(content, CGRect{{20, 92}, {120, 20}}, UIFont::boldSystemFont(13));
}

std::vector<std::shared_ptr<UIView>> makeTileCell(UIResponder*) {
    auto cell = std::make_shared<NewLandingCVCell>(kTileFrame);
    auto content = cell->contentView();
    cell->cellImageView = makePicture(*content);
    // Added after the picture, since later subviews are drawn on top; the other way round the
    // picture would cover the titles.
    addTitles(*cell, *content);
    return {cell};
}

std::vector<std::shared_ptr<UIView>> makeHeroCell(UIResponder*) {
    auto cell = std::make_shared<QuelmoravintCell>(kTileFrame);
    auto content = cell->contentView();
    auto video = std::make_shared<LoopVideoPlayer>(content->bounds());
    content->addSubview(video);
    cell->videoPlayerView = video;
    // The order stacks the still picture over the video and the titles over both.
    cell->firstFrame = makePicture(*content);
    addTitles(*cell, *content);
    return {cell};
}

// The constant exists for its side effect: the comma operator runs both registrations and then
// yields true.
const bool kTileNibs = (UINib::registerNib("NewLandingCVCell", makeTileCell),
                        UINib::registerNib("QuelmoravintCell", makeHeroCell), true);

}  // namespace

void NewLandingCVCell::configure() {
    const auto& model = requireModel(viewModel, "NewLandingCVCell");
    auto picture = requireOutlet(cellImageView, "NewLandingCVCell", "cellImageView");
    // Shows the picture view again in case it was hidden while the cell was in earlier use.
    picture->setHidden(false);
    show(*requireOutlet(firstTitleLabel, "NewLandingCVCell", "firstTitleLabel"), model.firstTitle);
    show(*requireOutlet(secondTitleLabel, "NewLandingCVCell", "secondTitleLabel"), model.secondTiltle);
    picture->setImage(model.image);
    show(*requireOutlet(cellBottomLabel, "NewLandingCVCell", "cellBottomLabel"), model.bottomTitle);
}

void QuelmoravintCell::configure() {
    const auto& model = requireModel(viewModel, "QuelmoravintCell");
    show(*requireOutlet(firstTitleLabel, "QuelmoravintCell", "firstTitleLabel"), model.firstTitle);
    show(*requireOutlet(secondTitleLabel, "QuelmoravintCell", "secondTitleLabel"), model.secondTiltle);
    // Only the still picture and the texts are set here; the video view is left as it is, so its
    // source and playback have to be handled by whoever uses the cell.
    requireOutlet(firstFrame, "QuelmoravintCell", "firstFrame")->setImage(model.image);
    show(*requireOutlet(cellBottomLabel, "QuelmoravintCell", "cellBottomLabel"), model.bottomTitle);
}
