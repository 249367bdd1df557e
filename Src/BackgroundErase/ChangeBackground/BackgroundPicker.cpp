// The change-background screen's background picker: the Photos cell, the None cell and the
// catalogue pictures of the shown category, with their downloads and the library photo.

#include "Src/BackgroundErase/ChangeBackground/BackgroundEditingViewController.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Photos/PHPhotoLibrary.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UINib.h"
#include "Src/BackgroundErase/ChangeBackground/CellType.h"
#include "Src/BackgroundErase/ChangeBackground/CustomCell.h"
#include "Src/Extensions/UIImageExtensions.h"
#include "Src/Landing/NewLandingViewController.h"
#include "Src/Landing/UnreadablePictureAlert.h"
#include "Src/Services/InternetChecker.h"
#include "Src/Services/RemoveBackgroundMetaDataModel.h"
#include "Src/Shell/CustomAlertManager.h"
#include "Src/Shell/Outlet.h"
#include "Src/Shell/PickerLayouts.h"
#include "Platform/UIKit/UIAlertController.h"

#include <algorithm>

namespace {

// A shorter list is filled up with placeholder cells: two entries give six cells, of which rows 2
// to 5 are placeholders, while nine entries give nine cells.
constexpr int kMinimumCells = 6;
constexpr CGFloat kLongerSide = 2048;

UIImageRef bundlePicture(const std::string& name) {
    auto picture = UIImage::named(name);
    if (!picture) fatalError(name + " is missing from the bundle");
    return picture;
}

}  // namespace

void BackgroundEditingViewController::setupBackgroundCollectionView() {
    auto picker =
        requireOutlet(backgroundCollectionView, "BackgroundEditingViewController", "backgroundCollectionView");
    auto me = self();
    picker->setDelegate(std::static_pointer_cast<UICollectionViewDelegate>(me));
    picker->dataSource = std::static_pointer_cast<UICollectionViewDataSource>(me);
    // The identifier has to match the one cellForItemAt dequeues with.
    picker->registerNib(UINib::make("CustomCell"), "CustomCell");
}

int BackgroundEditingViewController::numberOfItemsInSection(UICollectionView&, int) {
    return std::max(kMinimumCells, static_cast<int>(displayCollectionViewMetaDataModel.size()));
}

std::shared_ptr<UICollectionViewCell> BackgroundEditingViewController::cellForItemAt(UICollectionView& collectionView,
                                                                                     const IndexPath& indexPath) {
    // The cell is only fetched and laid out here; its picture and highlight are set by
    // configureCell when willDisplay runs.
    auto cell = collectionView.dequeueReusableCell("CustomCell", indexPath);
    if (auto custom = std::dynamic_pointer_cast<CustomCell>(cell)) {
        custom->layoutActivityView();
        return custom;
    }
    return std::make_shared<UICollectionViewCell>();
}

void BackgroundEditingViewController::willDisplay(UICollectionView& collectionView, UICollectionViewCell& cell,
                                                  const IndexPath& indexPath) {
    if (auto* custom = dynamic_cast<CustomCell*>(&cell)) configureCell(collectionView, *custom, indexPath);
}

void BackgroundEditingViewController::configureCell(UICollectionView& collectionView, CustomCell& cell,
                                                    const IndexPath& indexPath) {
    const int row = indexPath.row();
    // Rows past the end of the list have no item behind them, so they return before anything looks
    // one up.
    if (row >= static_cast<int>(displayCollectionViewMetaDataModel.size())) {
        cell.setPicture(bundlePicture("placeholderSmall"));
        cell.startSpinner();
        cell.applyUnselectedStyle();
        return;
    }
    cell.applyTileBackground();
    // Cells are reused, so an old highlight is cleared before the test below decides whether this
    // row gets one.
    cell.applyUnselectedStyle();
    // A row number alone is ambiguous, as each category has its own pictures. If row 4 was tapped
    // in "Basic", row 4 of another category stays plain, while the fixed Photos and None rows
    // match in whichever category is shown.
    if (row == selectedIndex.row() && (labelName == labelNameForCellBox || cellTypeFromRow(row)))
        cell.applySelectedStyle();
    cell.stopSpinner();
    if (auto type = cellTypeFromRow(row)) {
        cell.setPicture(bundlePicture(*type == CellType::picker ? "Photos" : "None"));
        return;
    }
    auto item = displayedItem(row);
    if (!item) return;
    // The picture is sought in memory first, then in the downloaded file, and only then is a
    // download started. A finished file that cannot be read also falls through to the download.
    auto found = imageModelMap.find(item);
    UIImageRef picture = found != imageModelMap.end() ? found->second : nullptr;
    if (!picture && item->isProcessingFinished) {
        picture = loadFromFile(item->fileUrl, 1);
        if (picture) imageModelMap[item] = picture;
    }
    if (picture) {
        cell.setPicture(picture);
        return;
    }
    item->download();
    cell.startSpinner();
    cell.setPicture(bundlePicture("placeholderSmall"));
    // The item stores this completion, so capturing the item strongly would make it keep itself
    // alive. The screen and picker are weak too, so a slow download does not hold them.
    std::weak_ptr<BackgroundEditingViewController> weakScreen = self();
    std::weak_ptr<UICollectionView> weakPicker =
        std::static_pointer_cast<UICollectionView>(collectionView.shared_from_this());
    std::weak_ptr<RemoveBackgroundMetaDataModel> weakItem = item;
    item->downloadCompletion = [weakScreen, weakPicker, weakItem, indexPath](bool success) {
        auto picker = weakPicker.lock();
        auto finished = weakItem.lock();
        // After a failed download the cell keeps its placeholder and spinner; the next
        // configureCell for that item calls download again.
        if (!picker || !finished || !success) return;
        // The cell is looked up again because the one configured earlier may have been reused
        // since. If none is on display, nothing is cached here and configureCell reads the file
        // when the item next appears.
        auto shown = std::dynamic_pointer_cast<CustomCell>(picker->cellForItem(indexPath));
        if (!shown) return;
        auto downloaded = loadFromFile(finished->fileUrl, 1);
        if (!downloaded) return;
        // handleTap takes the background from this map alone, so a fresh picture has to be stored
        // as well as shown.
        if (auto screen = weakScreen.lock()) screen->imageModelMap[finished] = downloaded;
        shown->setPicture(downloaded);
        shown->stopSpinner();
    };
}

void BackgroundEditingViewController::didSelectItemAt(UICollectionView& collectionView, const IndexPath& indexPath) {
    handleTap(collectionView, indexPath);
}

void BackgroundEditingViewController::handleTap(UICollectionView& collectionView, const IndexPath& indexPath) {
    const int row = indexPath.row();
    // Placeholder rows mean the list is short of pictures, so the alert is shown without checking
    // the connection.
    if (row >= static_cast<int>(displayCollectionViewMetaDataModel.size())) {
        CustomAlertManager::showNoInternetAlert();
        return;
    }
    auto item = displayedItem(row);
    // An unfinished picture cannot be chosen: the tap leaves selection and background alone, and
    // the alert appears only when offline.
    if (item && !item->isProcessingFinished) {
        if (!InternetChecker::shared().isConnected()) CustomAlertManager::showNoInternetAlert();
        return;
    }
    auto tapped = std::dynamic_pointer_cast<CustomCell>(collectionView.cellForItem(indexPath));
    labelNameForCellBox = labelName;
    // The Photos cell does not take the highlight on a tap, because the user may still cancel or
    // pick an unreadable photo. resetBackgroundSelection moves it once a photo has been redrawn.
    if (row != static_cast<int>(CellType::picker)) {
        // The previous cell may be scrolled out of view and so not found; configureCell gives it
        // the right style when it is displayed again.
        if (auto previous = std::dynamic_pointer_cast<CustomCell>(collectionView.cellForItem(selectedIndex)))
            previous->applyUnselectedStyle();
        if (tapped) tapped->applySelectedStyle();
        selectedIndex = indexPath;
    }
    collectionView.scrollToItem(indexPath, UICollectionViewScrollPositionCenteredHorizontally, true);
    if (item) {
        auto found = imageModelMap.find(item);
        if (found != imageModelMap.end()) setBackgroundImage(found->second);
    } else if (row == static_cast<int>(CellType::noneCell)) {
        setBackgroundImage(bundlePicture("TransparentImage"));
        // A transparent background leaves nothing to move, so the gestures go back to the person.
        if (isBackgroundSelected) toggleBackgroundSelected();
    } else {
        requestPhotoAccessAndPick();
    }
}

CGSize BackgroundEditingViewController::itemSize(const IndexPath&) {
    const CGFloat side = contentCellSide(view()->bounds().size.width);
    return CGSize{side, side};
}

PickerSpacing BackgroundEditingViewController::pickerSpacing() const { return {kPickerSectionInsets, 12, 12}; }

// Only the row is compared, since the fixed cells keep their rows in each category.
bool BackgroundEditingViewController::isNoneCellSelected() const {
    return selectedIndex.row() == static_cast<int>(CellType::noneCell);
}

void BackgroundEditingViewController::requestPhotoAccessAndPick() {
    // Only an undecided status leads to the permission question. Any other status, a refusal
    // included, opens the picker directly, and the callback below opens it whatever the answer
    // was.
    if (PHPhotoLibrary::authorizationStatus() != PHAuthorizationStatus::notDetermined) {
        presentImagePicker();
        return;
    }
    std::weak_ptr<BackgroundEditingViewController> weak = self();
    PHPhotoLibrary::requestAuthorization([weak](PHAuthorizationStatus) {
        // Photos may call back on a background queue, while UIKit must be used on the main one.
        DispatchQueue::main()->async([weak] {
            if (auto s = weak.lock()) s->presentImagePicker();
        });
    });
}

void BackgroundEditingViewController::presentImagePicker() {
    auto picker = std::make_shared<UIImagePickerController>();
    picker->delegate = std::static_pointer_cast<UIImagePickerControllerDelegate>(self());
    present(picker, true);
}

void BackgroundEditingViewController::imagePickerController(UIImagePickerController& picker,
                                                            const UIImagePickerControllerInfo& info) {
    std::weak_ptr<BackgroundEditingViewController> weak = self();
    // The work waits until the picker has gone, because handlePickedImage may present an alert and
    // this screen cannot present it while the picker is still up. The info is copied into the
    // closure to outlive this call.
    picker.dismiss(true, [weak, info] {
        if (auto s = weak.lock()) s->handlePickedImage(info);
    });
}

void BackgroundEditingViewController::handlePickedImage(const UIImagePickerControllerInfo& info) {
    if (!info.originalImage) return showUnreadableImageAlert();
    // Only the picker's own copy is removed: the address comes from outside this screen.
    if (info.imageURL && NewLandingViewController::isPickerTemporaryFile(*info.imageURL))
        FileManager::defaultManager().removeItem(info.imageURL->path());
    // The photo is turned upright before it is fitted to the box. A failure in either step ends as
    // null and is caught by the single check below.
    auto upright = fixedOrientation(info.originalImage);
    auto redrawn = upright ? scaledToFit(*upright, CGSize{kLongerSide, kLongerSide}) : nullptr;
    // A photo that cannot be redrawn keeps the current background and highlight.
    if (!redrawn) return showUnreadableImageAlert();
    // Runs only once the new picture is ready, so highlight and background change together.
    resetBackgroundSelection();
    setBackgroundImage(redrawn);
}

void BackgroundEditingViewController::showUnreadableImageAlert() { present(makeUnreadablePictureAlert(), true); }

void BackgroundEditingViewController::resetBackgroundSelection() {
    selectedIndex = IndexPath{0, 0};
    // Reloading makes the cells go through configureCell again, which moves the highlight to row
    // 0. If the picker has gone, only the index changes.
    if (auto picker = backgroundCollectionView.lock()) picker->reloadData();
}

// --- LabelDelegate ---

void BackgroundEditingViewController::didSelectLabel(const std::shared_ptr<LabelModel>& model) {
    auto text = model ? model->labelText() : std::nullopt;
    if (!text) fatalError("BackgroundEditingViewController: a category tab without text");
    // Set before the category is shown, because configureCell compares labelName with the category
    // of the last accepted tap. The selection itself is untouched, so returning to that category
    // shows its highlight again.
    labelName = *text;
    showCategory(labelName);
}
