/*
 * Shows the photo library as a grid of buttons and hands one chosen item to the delegate. The view
 * is built with empty cells, a thumbnail loader fills them in, and scrolling tells the loader
 * which cells to favour. A tap takes a pick number, reads and copies the file on a worker, then
 * returns to the main queue, where the number decides whether the result is still wanted.
 * Cancelling or disappearing clears the number, so a late result is dropped and its copied file
 * removed. Picker state is touched on the main queue only; the worker gets its own copy of the
 * entry.
 */
#include "Platform/UIKit/UIImagePickerController.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/UUID.h"
#include "Platform/UIKit/UIActivityIndicatorView.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIImagePickerThumbnailLoader.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UniformTypeIdentifiers/UTType.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

// Guards the source returned by librarySource(), which is shared by all pickers and may be
// replaced while one of them copies it.
std::mutex& sourceMutex() {
    static std::mutex mutex;
    return mutex;
}

UIImagePickerController::LibrarySource& librarySource() {
    static UIImagePickerController::LibrarySource source;
    return source;
}

constexpr CGFloat kHeaderHeight = 56;
constexpr CGFloat kSpacing = 2;
constexpr int kColumns = 3;

// The cells of the grid's rows in view, [first, last): their pictures are made first.
std::pair<std::size_t, std::size_t> visibleCells(const UIScrollView& grid, CGFloat side, std::size_t count) {
    // With a side of 128 a row takes 130. Scrolled to 300 in a grid 780 high, the first row is 300
    // / 130 rounded down, 2, and the end is 1080 / 130 rounded up, 9: cells [6, 27), or [6, 20)
    // when there are only 20.
    const CGFloat row = side + kSpacing;
    // Pulling the grid past its top gives a negative offset, which must not reach the cast to an
    // unsigned type.
    const CGFloat top = std::max<CGFloat>(0, grid.contentOffset().y);
    const auto firstRow = static_cast<std::size_t>(top / row);
    const auto lastRow = static_cast<std::size_t>(std::ceil((top + grid.bounds().height()) / row));
    return {std::min(count, firstRow * kColumns), std::min(count, lastRow * kColumns)};
}

// Scrolling brings other cells into view: theirs go next.
class GridWatch : public UIScrollViewDelegate {
public:
    // side and count must be the ones loadView laid the grid out with, or the range would name the
    // wrong cells.
    GridWatch(std::weak_ptr<UIImagePickerThumbnailLoader> loader, CGFloat side, std::size_t count)
        : loader_(std::move(loader)), side_(side), count_(count) {}
    void scrollViewDidScroll(UIScrollView& grid) override {
        if (auto loader = loader_.lock()) {
            const auto [first, last] = visibleCells(grid, side_, count_);
            loader->setVisible(first, last);
        }
    }

private:
    std::weak_ptr<UIImagePickerThumbnailLoader> loader_;
    CGFloat side_;
    std::size_t count_;
};

// The copy of a pick nobody takes any more.
void discardCopies(const UIImagePickerControllerInfo& info) {
    // infoFor fills at most one of the two, imageURL for a picture or mediaURL for a movie, and
    // either is absent when its copy failed.
    for (const auto& copy : {info.imageURL, info.mediaURL})
        if (copy) FileManager::defaultManager().removeItem(copy->path());
}

}  // namespace

void UIImagePickerControllerDelegate::imagePickerControllerDidCancel(UIImagePickerController& picker) {
    picker.dismiss(true);
}

UIImagePickerController::UIImagePickerController() : mediaTypes{UTType::image().identifier()} {}

void UIImagePickerController::setLibrarySource(LibrarySource source) {
    std::lock_guard<std::mutex> lock(sourceMutex());
    librarySource() = std::move(source);
}

bool UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceType type) {
    // No camera on this machine.
    return type != UIImagePickerControllerSourceType::camera;
}

URL UIImagePickerController::temporaryDirectory() {
    return FileManager::defaultManager().temporaryDirectory().appendingPathComponent("ImagePicker", true);
}

// Identifiers are compared whole, so a list holding only a narrower type, such as JPEG's, offers
// no pictures.
bool UIImagePickerController::offers(bool isMovie) const {
    const auto& wanted = isMovie ? UTType::movie() : UTType::image();
    return std::find(mediaTypes.begin(), mediaTypes.end(), wanted.identifier()) != mediaTypes.end();
}

// The library is read once and kept, even when it turns out empty, so sourceType and mediaTypes
// must be set before the first call. Since the list is never rebuilt, cell indices and the
// returned reference stay good for the life of the picker.
const std::vector<UIImagePickerLibraryItem>& UIImagePickerController::items() {
    if (!items_) {
        LibrarySource source;
        {
            std::lock_guard<std::mutex> lock(sourceMutex());
            // The source is copied under the lock but called outside it: a slow library then
            // blocks no other picker, and a source that itself calls setLibrarySource does not
            // deadlock.
            source = librarySource();
        }
        items_.emplace();
        if (source && sourceType != UIImagePickerControllerSourceType::camera) {
            for (auto& item : source())
                if (offers(item.isMovie)) items_->push_back(std::move(item));
        }
    }
    return *items_;
}

std::optional<URL> UIImagePickerController::copyToTemporaryFolder(const std::string& path) {
    const auto& files = FileManager::defaultManager();
    const URL folder = temporaryDirectory();
    if (!files.createDirectory(folder.path(), true)) return std::nullopt;
    // A fresh name per pick: two picks of one file never share a copy.
    std::string extension = URL::fileURL(path).pathExtension();
    // "photo.jpg" becomes a UUID followed by ".jpg"; a file without an extension gets no trailing
    // dot.
    const URL copy = folder.appendingPathComponent(UUID().uuidString() + (extension.empty() ? "" : "." + extension));
    if (!files.copyItem(path, copy.path())) return std::nullopt;
    return copy;
}

// Failures show only as empty fields. A movie is copied but not decoded, so originalImage stays
// null for it; a picture that can't be decoded is not copied either. The info is delivered in all
// these cases, with mediaType set.
UIImagePickerControllerInfo UIImagePickerController::infoFor(const UIImagePickerLibraryItem& item) {
    UIImagePickerControllerInfo info;
    info.phAsset = item.asset;
    if (item.isMovie) {
        info.mediaType = UTType::movie().identifier();
        info.mediaURL = copyToTemporaryFolder(item.filePath);
        return info;
    }
    info.mediaType = UTType::image().identifier();
    info.originalImage = UIImage::contentsOfFile(item.filePath);
    if (info.originalImage) info.imageURL = copyToTemporaryFolder(item.filePath);
    return info;
}

bool UIImagePickerController::pickItem(std::size_t index) {
    const auto& entries = items();
    // Only a picker that is fully on screen answers: a tap that arrives while it is still coming
    // up (a slow library holds the main thread) would dismiss it mid-presentation, which is refused.
    if (index >= entries.size() || !viewIfLoaded() || isBeingPresented() || isBeingDismissed()) return false;
    // One picture at a time: the delegate closes the picker on the first.
    if (pickUnderWay_ != 0) return false;
    // With no delegate there is nobody to answer: the tap counts as accepted, but no number is
    // taken and no file is read.
    if (!delegate.lock()) return true;
    // Numbers start at 1 and are not reused, so 0 can stand for no pick. If pick 1 is cancelled
    // and pick 2 begun, the late result of 1 no longer matches and is thrown away.
    const std::uint64_t pick = pickUnderWay_ = ++picksBegun_;
    showPickUnderWay(index);
    // A large photo takes most of a second to decode: the window must not stand still meanwhile.
    std::weak_ptr<UIImagePickerController> weak = std::static_pointer_cast<UIImagePickerController>(shared_from_this());
    // The entry is captured by value and the picker weakly: the worker needs nothing from the
    // picker, which may go away while the file is being read.
    DispatchQueue::global(DispatchQoS::userInitiated)->async([weak, pick, item = entries[index]] {
        auto info = infoFor(item);
        DispatchQueue::main()->async([weak, pick, info = std::move(info)] {
            if (auto self = weak.lock()) return self->deliver(pick, info);
            // The picker is gone, so this is the last place that knows of the copied file.
            discardCopies(info);
        });
    });
    return true;
}

// The tapped cell dims under a spinner until the picture is read.
void UIImagePickerController::showPickUnderWay(std::size_t index) {
    auto cell = cells_ && index < cells_->size() ? (*cells_)[index].lock() : nullptr;
    if (!cell) return;
    auto feedback = std::make_shared<UIView>(cell->bounds());
    feedback->setBackgroundColor(UIColor::make(0, 0, 0, 0.4));
    // Touches pass through to the cell below, where pickItem turns them down while the number is
    // set.
    feedback->setUserInteractionEnabled(false);
    auto spinner = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::whiteLarge);
    spinner->setCenter(CGPoint{feedback->bounds().midX(), feedback->bounds().midY()});
    feedback->addSubview(spinner);
    spinner->startAnimating();
    cell->addSubview(feedback);
    // Held weakly: the cell owns the view, and endPick finds nothing to remove if the cell has
    // gone.
    pickFeedback_ = feedback;
}

// Clearing the number is what makes a result still on its way stale. Harmless when no pick is
// under way, as when viewDidDisappear follows a delivery.
void UIImagePickerController::endPick() {
    pickUnderWay_ = 0;
    if (auto feedback = pickFeedback_.lock()) {
        for (const auto& child : feedback->subviews())
            if (auto spinner = std::dynamic_pointer_cast<UIActivityIndicatorView>(child)) spinner->stopAnimating();
        feedback->removeFromSuperview();
    }
    pickFeedback_.reset();
}

void UIImagePickerController::deliver(std::uint64_t pick, const UIImagePickerControllerInfo& info) {
    // Cancelled, closed or replaced meanwhile: nobody waits for this picture any more.
    if (pick != pickUnderWay_ || isBeingDismissed()) return discardCopies(info);
    // Done before the delegate is called, so a delegate that leaves the picker open gets a grid
    // that accepts the next tap.
    endPick();
    auto target = delegate.lock();
    if (!target) return discardCopies(info);
    // The delegate may let go of the last reference to the picker during the call; this one keeps
    // *this alive until it returns. The copied file is left to the delegate from here on.
    auto keepAlive = std::static_pointer_cast<UIImagePickerController>(shared_from_this());
    target->imagePickerController(*this, info);
}

bool UIImagePickerController::cancel() {
    if (!viewIfLoaded() || isBeingPresented() || isBeingDismissed()) return false;
    // The pick is dropped before the delegate hears of the cancel, so no picture can follow it
    // even if the delegate keeps the picker open.
    endPick();
    auto keepAlive = std::static_pointer_cast<UIImagePickerController>(shared_from_this());
    if (auto target = delegate.lock())
        target->imagePickerControllerDidCancel(*this);
    else
        dismiss(true);
    return true;
}

void UIImagePickerController::loadView() {
    const CGRect bounds = UIScreen::main()->bounds();
    auto root = std::make_shared<UIView>(bounds);
    root->setBackgroundColor(UIColor::white());

    auto title = std::make_shared<UILabel>(CGRect{{0, 12}, {bounds.size.width, 32}});
    title->setText("Photos");
    title->setTextAlignment(NSTextAlignment::center);
    title->setFont(UIFont::boldSystemFont(17));
    title->autoresizingMask = UIViewAutoresizingFlexibleWidth;
    root->addSubview(title);

    auto cancelButton = std::make_shared<UIButton>(CGRect{{8, 12}, {80, 32}});
    cancelButton->setTitle("Cancel", UIControlStateNormal);
    cancelButton->setTitleColor(UIColor::systemBlue(), UIControlStateNormal);
    std::weak_ptr<UIImagePickerController> weak =
        std::static_pointer_cast<UIImagePickerController>(shared_from_this());
    // The button belongs to the picker's own view, so a strong capture here would be a cycle that
    // keeps the picker alive.
    cancelButton->addTarget([weak](UIControl&) { if (auto self = weak.lock()) self->cancel(); },
                            UIControlEventTouchUpInside);
    root->addSubview(cancelButton);

    auto grid = std::make_shared<UIScrollView>(
        CGRect{{0, kHeaderHeight}, {bounds.size.width, bounds.size.height - kHeaderHeight}});
    // Sized for the screen here; the sheet it is shown in gives it its height.
    grid->autoresizingMask = static_cast<UIViewAutoresizing>(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // Three columns have two gaps between them: a width of 388 leaves 384, or 128 a cell.
    const CGFloat side = (bounds.size.width - kSpacing * (kColumns - 1)) / kColumns;
    const auto& entries = items();
    // Every cell at once with its grey placeholder; no picture is read here.
    auto cells = std::make_shared<std::vector<std::weak_ptr<UIButton>>>();
    std::vector<std::string> paths;
    for (std::size_t index = 0; index < entries.size(); ++index) {
        // The division is done on whole numbers before the cast: index 7 is column 1, row 2, which
        // at a side of 128 gives x = 130 and y = 260.
        const CGFloat x = static_cast<CGFloat>(index % kColumns) * (side + kSpacing);
        const CGFloat y = static_cast<CGFloat>(index / kColumns) * (side + kSpacing);
        auto cell = std::make_shared<UIButton>(CGRect{{x, y}, {side, side}});
        cell->setBackgroundColor(UIColor::lightGray());
        if (entries[index].isMovie) cell->setTitle("Video", UIControlStateNormal);
        cell->addTarget([weak, index](UIControl&) { if (auto self = weak.lock()) self->pickItem(index); },
                        UIControlEventTouchUpInside);
        grid->addSubview(cell);
        cells->push_back(cell);
        // A movie still gets an entry, an empty one, so that an index means the same cell in
        // paths, cells and entries.
        paths.push_back(entries[index].isMovie ? std::string() : entries[index].filePath);
    }
    // Rounds up, so a partly filled row counts: 7 entries give (7 + 2) / 3 = 3 rows.
    const auto rows = (entries.size() + kColumns - 1) / kColumns;
    grid->setContentSize(CGSize{bounds.size.width, static_cast<CGFloat>(rows) * (side + kSpacing)});
    root->addSubview(grid);

    cells_ = cells;
    // The callback holds the list of weak cells, not the picker or the buttons, so a picture that
    // arrives after the view is gone simply finds no cell.
    thumbnails_ = std::make_shared<UIImagePickerThumbnailLoader>(
        std::move(paths), static_cast<int>(std::floor(side)), [cells](std::size_t index, const UIImageRef& picture) {
            if (auto cell = (*cells)[index].lock()) cell->setImage(picture, UIControlStateNormal);
        });
    gridWatch_ = std::make_shared<GridWatch>(thumbnails_, side, entries.size());
    grid->setDelegate(gridWatch_);
    const auto [first, last] = visibleCells(*grid, side, entries.size());
    // Set before start, as no scroll has happened yet to tell the loader which cells come first.
    thumbnails_->setVisible(first, last);
    setView(root);
    thumbnails_->start();
}

void UIImagePickerController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    // Resumes the pictures after viewDidDisappear stopped them. On the first showing loadView has
    // already called start, so start has to bear a second call.
    if (thumbnails_) thumbnails_->start();
}

// A closed picker begins no more pictures, and a pick still being read is dropped.
void UIImagePickerController::viewDidDisappear(bool animated) {
    UIViewController::viewDidDisappear(animated);
    if (thumbnails_) thumbnails_->stop();
    endPick();
}
