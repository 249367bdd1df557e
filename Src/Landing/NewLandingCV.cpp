/*
 * Fills and runs the landing list from a vector of tile models. Loading from the nib registers
 * both cell kinds and makes the list its own delegate and data source; the first draw then queues
 * reloadModels, which builds the models and reloads. After that the model's feature decides the
 * path: the hero feature gets the video cell, and the others get a plain picture cell. A tap goes
 * out through newLandingCVDelegate, which must be set by then, since a tap without it stops the
 * program.
 */
#include "Src/Landing/NewLandingCV.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UINib.h"
#include "Src/Extensions/UIViewExtensions.h"
#include "Src/Landing/LoopVideoPlayer.h"
#include "Src/Landing/NewLandingCVCell.h"
#include "Src/Landing/QuelmoravintCell.h"
#include "Src/Shell/Outlet.h"

namespace {

constexpr CGFloat kCornerRadius = 14;

CellViewModel tile(const char* picture, const char* first, const char* second, const char* bottom, ActiveVC feature) {
    return CellViewModel{UIImage::named(picture), std::string(first), std::string(second), std::string(bottom), feature};
}

std::shared_ptr<UICollectionViewFlowLayout> verticalLayout() {
    auto layout = std::make_shared<UICollectionViewFlowLayout>();
    layout->scrollDirection = UICollectionViewScrollDirection::vertical;
    return layout;
}

}  // namespace

// A collection view can't be created without a layout, so a null one is replaced by a vertical
// flow layout. Cell registration and the delegate are not set here but in awakeFromNib.
NewLandingCV::NewLandingCV(const CGRect& frame, std::shared_ptr<UICollectionViewFlowLayout> layout)
    : UICollectionView(frame, layout ? std::move(layout) : verticalLayout()) {}

void NewLandingCV::awakeFromNib() {
    UICollectionView::awakeFromNib();
    // Each identifier serves as both nib name and reuse identifier, so changing one means renaming
    // its nib too. Registration has to come before the first dequeue, which fails for an unknown
    // identifier.
    registerNib(UINib::make(cellID), cellID);
    registerNib(UINib::make(quelmoravintCellId), quelmoravintCellId);
    setupCollectionView();
}

void NewLandingCV::setupCollectionView() {
    auto self = std::static_pointer_cast<NewLandingCV>(shared_from_this());
    // The list has no outside data source: UIKit's questions about counts, cells, sizes and taps
    // come back to this object.
    setDelegate(self);
    dataSource = std::static_pointer_cast<UICollectionViewDataSource>(self);
    showsVerticalScrollIndicator = false;
}

void NewLandingCV::reloadModels() {
    // Cleared first, so a repeated call rebuilds the list instead of appending the tiles again.
    cellViewModels.clear();
    cellViewModels.push_back(tile("QuelmoravintFirstFrame", "Brellum", "Quelmoravint", "Try now", ActiveVC::Quelmoravint));
    cellViewModels.push_back(tile("backgroundBlur", "Background", "Blur", "New", ActiveVC::backgroundBlur));
    cellViewModels.push_back(tile("doubleExposure", "Photo", "Blending", "Try now", ActiveVC::doubleExposure));
    cellViewModels.push_back(tile("ChangeBackground", "Replace", "Background", "Try now", ActiveVC::ChangeBackground));
    cellViewModels.push_back(tile("MakePortraitOverlayImage", "Make", "Portrait", "Try now", ActiveVC::Portrait));
    cellViewModels.push_back(tile("SpiralEffectsOverlayImage", "Spiral", "Effects", "Try now", ActiveVC::spiral));
    reloadData();
}

void NewLandingCV::draw(const CGRect& rect) {
    UICollectionView::draw(rect);
    // The list fills itself when first drawn. Reloading swaps cells, so it waits for the
    // render pass to finish instead of changing the tree while it is being drawn.
    if (firstDrawDone_) return;
    // Set before the reload is queued, so further draws in the meantime don't queue another one.
    firstDrawDone_ = true;
    std::weak_ptr<NewLandingCV> weak = std::static_pointer_cast<NewLandingCV>(shared_from_this());
    DispatchQueue::main()->async([weak] {
        if (auto self = weak.lock()) self->reloadModels();
    });
}

// Follows the current width: a list 375 points wide gives tiles about 126.7 points high.
CGFloat NewLandingCV::tileHeight() const { return frame().size.width * kTileHeightRatio; }

// Only the hero feature has a video. Its URL is empty as well when the bundle lacks the file.
std::optional<URL> NewLandingCV::videoURL(ActiveVC feature) {
    if (feature != ActiveVC::Quelmoravint) return std::nullopt;
    return Bundle::main().urlForResource("LandingVideo", "mp4");
}

int NewLandingCV::numberOfSections(UICollectionView&) { return 1; }

int NewLandingCV::numberOfItemsInSection(UICollectionView&, int) { return static_cast<int>(cellViewModels.size()); }

std::shared_ptr<UICollectionViewCell> NewLandingCV::cellForItemAt(UICollectionView&, const IndexPath& indexPath) {
    // at() throws on an index outside the models, so cellViewModels must not change without a
    // reload.
    const CellViewModel& model = cellViewModels.at(static_cast<std::size_t>(indexPath.item));
    // CellElement is optional, and an empty one compares unequal, so such a model gets a plain
    // tile. It also means heroCell can dereference the feature.
    if (model.CellElement == ActiveVC::Quelmoravint) return heroCell(indexPath, model);
    auto cell = std::dynamic_pointer_cast<NewLandingCVCell>(dequeueReusableCell(cellID, indexPath));
    if (!cell) fatalError("NewLandingCV: the tile cell is not a NewLandingCVCell");
    // The model goes in before configure(), which stops the program without one, and stays on the
    // cell for didSelectItemAt to read.
    cell->viewModel = model;
    roundCorners(*cell, kCornerRadius);
    cell->configure();
    return cell;
}

std::shared_ptr<UICollectionViewCell> NewLandingCV::heroCell(const IndexPath& indexPath, const CellViewModel& model) {
    auto cell = std::dynamic_pointer_cast<QuelmoravintCell>(dequeueReusableCell(quelmoravintCellId, indexPath));
    if (!cell) fatalError("NewLandingCV: the hero cell is not a QuelmoravintCell");
    roundCorners(*cell, kCornerRadius);
    cell->viewModel = model;
    cell->configure();

    auto video = requireOutlet(cell->videoPlayerView, "QuelmoravintCell", "videoPlayerView");
    // A reused cell may still hold the player from its last showing, so that one goes before the
    // frame, thumbnail, URL and size are set for the new one.
    video->removeVideoPlayer();
    video->setFrame(cell->bounds());
    video->imgThumb = model.image;
    video->urlVideo = videoURL(*model.CellElement);
    video->videoSize = CGSize{frame().size.width, tileHeight()};

    std::weak_ptr<QuelmoravintCell> weakCell = cell;
    std::weak_ptr<LoopVideoPlayer> weakVideo = video;
    // The player is created on the next main-queue turn, after this cell has been handed back to
    // the list. Weak references let the block do nothing if the cell or its player view is gone by
    // then.
    DispatchQueue::main()->async([weakCell, weakVideo] {
        auto video = weakVideo.lock();
        auto cell = weakCell.lock();
        if (!video || !cell) return;
        video->createVideoPlayer();
        video->setPlaying(true);
        auto still = requireOutlet(cell->firstFrame, "QuelmoravintCell", "firstFrame");
        // Playback is started first, then the still picture above it fades out over half a second.
        UIView::animate(0.5, [still] { still->setAlpha(0); });
    });
    return cell;
}

void NewLandingCV::didSelectItemAt(UICollectionView&, const IndexPath& indexPath) {
    const CellViewModel& model = cellViewModels.at(static_cast<std::size_t>(indexPath.item));
    auto owner = newLandingCVDelegate.lock();
    if (!owner) fatalError("NewLandingCV: a tile was tapped without a delegate");
    // The hero is answered from the model, before the cast below: its cell is a QuelmoravintCell,
    // so the cast would give null and stop the program.
    if (model.CellElement == ActiveVC::Quelmoravint) {
        owner->didSelectFeature(ActiveVC::Quelmoravint);
        return;
    }
    // For other tiles the feature comes from the cell on screen. cellForItem gives null for an
    // item that isn't visible, so calling this from code for a tile scrolled out of view ends in
    // the fatal error.
    auto cell = std::dynamic_pointer_cast<NewLandingCVCell>(cellForItem(indexPath));
    if (!cell || !cell->viewModel || !cell->viewModel->CellElement)
        fatalError("NewLandingCV: a tapped tile has no feature");
    owner->didSelectFeature(*cell->viewModel->CellElement);
}

CGSize NewLandingCV::itemSize(const IndexPath&) { return CGSize{frame().size.width, tileHeight()}; }

// The bottom inset, 100 by default, lets the last tile scroll clear of whatever covers the lower
// edge. CELL_GAP adds 13 between tiles unless changed.
PickerSpacing NewLandingCV::pickerSpacing() const {
    return {UIEdgeInsets{0, 0, static_cast<CGFloat>(bottomGap), 0}, CELL_GAP, 0};
}
