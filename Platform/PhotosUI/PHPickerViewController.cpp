/*
 * Shows the shared library's pictures and videos as a grid of buttons and reports the chosen ones
 * to the delegate. The library is listed once, and grid cells, selection and pick() all refer to
 * entries by their index in that list. Tapping a cell toggles its index in the selection, and Add
 * passes the selection to pick(), which turns indices into item providers. Picking and cancelling
 * both end in finish(), which tells the delegate but does not dismiss the picker.
 */
#include "Platform/PhotosUI/PHPickerViewController.h"

#include "Platform/Photos/PHLibraryStore.h"
#include "Platform/Photos/PHPhotoLibrary.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIScrollView.h"

#include <algorithm>

namespace {
constexpr CGFloat kHeaderHeight = 56;
constexpr CGFloat kSpacing = 2;
constexpr int kColumns = 3;
}  // namespace

PHPickerViewController::PHPickerViewController(PHPickerConfiguration configuration)
    : configuration_(std::move(configuration)) {}

// Filled on first use and then kept, so an index stays valid even if the folder changes while the
// picker is open.
const std::vector<PHPickerViewController::Entry>& PHPickerViewController::entries() {
    if (entries_) return *entries_;
    entries_.emplace();
    auto library = PHPhotoLibrary::shared();
    // The picker runs outside the application's access rights: it always shows the library.
    for (const auto& record : library->store().scan()) {
        const bool isMovie = record.mediaType == PHAssetMediaType::video;
        // Files that are neither picture nor video are left out whatever the filter.
        if (record.mediaType != PHAssetMediaType::image && !isMovie) continue;
        if (configuration_.filter == PHPickerFilter::images && isMovie) continue;
        if (configuration_.filter == PHPickerFilter::videos && !isMovie) continue;
        entries_->push_back({library->store().displayPath(record.fileName), record.localIdentifier, isMovie});
    }
    return *entries_;
}

// All or nothing: too many indices or a single one out of range returns false and the delegate
// hears nothing. An empty list is accepted and reports no results, just as cancel() does.
bool PHPickerViewController::pick(const std::vector<std::size_t>& indices) {
    const auto& offered = entries();
    // Refuses before the view exists and once dismissal has begun, so a late tap does not report a
    // second time.
    if (!viewIfLoaded() || isBeingDismissed()) return false;
    // A limit of zero or less means no limit.
    if (configuration_.selectionLimit > 0 && indices.size() > static_cast<std::size_t>(configuration_.selectionLimit))
        return false;
    std::vector<PHPickerResult> results;
    for (auto index : indices) {
        if (index >= offered.size()) return false;
        PHPickerResult result{std::make_shared<NSItemProvider>(offered[index].filePath), std::nullopt};
        // Without a library binding the result has no identifier, only the file.
        if (configuration_.boundToLibrary) result.assetIdentifier = offered[index].localIdentifier;
        results.push_back(std::move(result));
    }
    finish(results);
    return true;
}

bool PHPickerViewController::cancel() {
    if (!viewIfLoaded() || isBeingDismissed()) return false;
    finish({});
    return true;
}

void PHPickerViewController::finish(const std::vector<PHPickerResult>& results) {
    // The delegate may drop the last reference to the picker during the call.
    auto keepAlive = shared_from_this();
    if (auto target = delegate.lock()) target->pickerDidFinishPicking(*this, results);
}

void PHPickerViewController::loadView() {
    const CGRect bounds = UIScreen::main()->bounds();
    auto root = std::make_shared<UIView>(bounds);
    root->setBackgroundColor(UIColor::white());
    // The buttons belong to the view, which the controller owns, so a strong reference in their
    // actions would form a cycle.
    std::weak_ptr<PHPickerViewController> weak = std::static_pointer_cast<PHPickerViewController>(shared_from_this());

    auto title = std::make_shared<UILabel>(CGRect{{0, 12}, {bounds.size.width, 32}});
    title->setText("Photos");
    title->setTextAlignment(NSTextAlignment::center);
    title->setFont(UIFont::boldSystemFont(17));
    root->addSubview(title);

    auto headerButton = [&](const std::string& text, CGFloat x, std::function<void(PHPickerViewController&)> action) {
        auto button = std::make_shared<UIButton>(CGRect{{x, 12}, {80, 32}});
        button->setTitle(text, UIControlStateNormal);
        button->setTitleColor(UIColor::systemBlue(), UIControlStateNormal);
        button->addTarget([weak, action](UIControl&) { if (auto self = weak.lock()) action(*self); },
                          UIControlEventTouchUpInside);
        root->addSubview(button);
    };
    headerButton("Cancel", 8, [](PHPickerViewController& self) { self.cancel(); });
    // The button is 80 wide, so 88 leaves a margin of 8 on the right, matching Cancel on the left.
    headerButton("Add", bounds.size.width - 88, [](PHPickerViewController& self) { self.pick(self.selection_); });

    auto grid = std::make_shared<UIScrollView>(
        CGRect{{0, kHeaderHeight}, {bounds.size.width, bounds.size.height - kHeaderHeight}});
    // Three columns have two gaps between them: a width of 304 gives (304 - 4) / 3 = 100.
    const CGFloat side = (bounds.size.width - kSpacing * (kColumns - 1)) / kColumns;
    const auto& offered = entries();
    for (std::size_t index = 0; index < offered.size(); ++index) {
        // The remainder is the column and the quotient the row, so index 5 sits in column 2 of row
        // 1, both counted from 0.
        auto cell = std::make_shared<UIButton>(CGRect{{static_cast<CGFloat>(index % kColumns) * (side + kSpacing),
                                                       static_cast<CGFloat>(index / kColumns) * (side + kSpacing)},
                                                      {side, side}});
        cell->setBackgroundColor(UIColor::lightGray());
        cell->setTitle(offered[index].isMovie ? "Video" : URL::fileURL(offered[index].filePath).lastPathComponent(),
                       UIControlStateNormal);
        // A strong reference would make the cell own itself through its action.
        std::weak_ptr<UIButton> weakCell = cell;
        cell->addTarget(
            [weak, weakCell, index](UIControl&) {
                auto self = weak.lock();
                auto button = weakCell.lock();
                if (!self || !button) return;
                auto& chosen = self->selection_;
                // Indices are kept in the order tapped, which is also the order of the results; a
                // second tap takes the index out again. The limit is not checked here but in
                // pick().
                auto found = std::find(chosen.begin(), chosen.end(), index);
                if (found != chosen.end()) {
                    chosen.erase(found);
                    button->setAlpha(1);
                } else {
                    chosen.push_back(index);
                    button->setAlpha(0.5);
                }
            },
            UIControlEventTouchUpInside);
        grid->addSubview(cell);
    }
    // Rounds the row count up so that a part-filled last row can be scrolled to: 7 entries give (7
    // + 2) / 3 = 3 rows.
    grid->setContentSize(CGSize{bounds.size.width, static_cast<CGFloat>((offered.size() + kColumns - 1) / kColumns) *
                                                       (side + kSpacing)});
    root->addSubview(grid);
    setView(root);
}
