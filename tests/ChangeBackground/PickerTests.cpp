// The background picker: its cells and fillers, taps, and library photos.

#include "tests/ChangeBackground/BackgroundScreenFixture.h"

#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Reachability/Reachability.h"
#include "Platform/UIKit/UIActivityIndicatorView.h"
#include "Platform/UIKit/UIAlertController.h"
#include "Platform/UIKit/UIImageView.h"
#include "Src/BackgroundErase/ChangeBackground/CustomCell.h"
#include "Src/Services/RemoveBackgroundMetaDataModel.h"
#include "Src/Shell/CustomAlertManager.h"

#include <filesystem>
#include <fstream>

namespace {

// Adds ways to fill the picker with a known category and to build the picker info for a chosen
// photo. The tests have to call open before showItems.
class BackgroundPickerTest : public BackgroundScreenFixture {
protected:
    // Shows a category of `count` items on disk.
    void showItems(const std::string& category, int count) {
        // The models go in before showCategory, which is given only the category's name. The items
        // are made anew on each call, even for a category shown before.
        screen->metaDataModels[category] = itemsOnDisk(category, count);
        screen->labelName = category;
        screen->showCategory(category);
        settle();
    }
    // Also false when there is no CustomCell at that row.
    bool showsPicture(int row, const std::string& name) {
        auto cell = cellAt(row);
        return cell && isBundlePicture(cell->imageView.lock()->image(), name);
    }
    // Leaves the image URL unset; a test about the picker's file fills it in itself.
    UIImagePickerControllerInfo pickedPhoto(const UIImageRef& picture) {
        UIImagePickerControllerInfo info;
        info.originalImage = picture;
        return info;
    }
};

// Photos and None take rows 0 and 1, then come the items, then fillers up to six cells. One item
// gives 2 + 1 cells and three fillers, four items fill the six exactly, and ten items make twelve
// cells without a filler.
TEST_F(BackgroundPickerTest, ShowsAtLeastSixCellsWithSpinningFillersAfterTheItems) {
    open(portrait());
    struct Case {
        int items;
        int cells;
    };
    for (const Case& c : {Case{0, 6}, Case{1, 6}, Case{4, 6}, Case{10, 12}}) {
        SCOPED_TRACE(c.items);
        showItems("Case" + std::to_string(c.items), c.items);
        auto picker = screen->backgroundCollectionView.lock();
        EXPECT_EQ(picker->numberOfItems(0), c.cells);
        EXPECT_TRUE(showsPicture(0, "Photos"));
        EXPECT_TRUE(showsPicture(1, "None"));
        // Looks at rows 2 to 4 only, as each case has at least six cells. With one item, row 2 is
        // the item and rows 3 and 4 are fillers.
        for (int row = 2; row < std::min(c.cells, 5); ++row) {
            auto cell = cellAt(row);
            ASSERT_TRUE(cell) << row;
            const bool filler = row >= c.items + 2;
            EXPECT_EQ(cell->activityView->isAnimating(), filler) << row;
            EXPECT_EQ(showsPicture(row, "placeholderSmall"), filler) << row;
        }
    }
}

// With a single item, row 2 holds the item and row 3 is a filler.
TEST_F(BackgroundPickerTest, FillerTapWarnsAndItemTapSetsTheBackgroundCentredAndUnscaled) {
    open(portrait());
    showItems("Nature", 1);
    const auto before = screen->backgroundImage;
    auto picker = screen->backgroundCollectionView.lock();
    // The flag is static, so it is checked to be down first; otherwise the tap could not be shown
    // to have raised it.
    ASSERT_FALSE(CustomAlertManager::isShowingNoInternetAlert);
    screen->didSelectItemAt(*picker, IndexPath{3, 0});
    EXPECT_TRUE(CustomAlertManager::isShowingNoInternetAlert) << "a filler warns even online";
    EXPECT_EQ(screen->selectedIndex, IndexPath(2, 0));
    EXPECT_EQ(screen->backgroundImage, before);
    settle();

    // Both the transform and the stored scale are moved away from their defaults, so that the
    // reset by the tap can be seen.
    screen->canvasView->setTransform(CGAffineTransform::scale(2, 2));
    screen->backgroundViewCurrentScale = 2;
    screen->didSelectItemAt(*picker, IndexPath{2, 0});
    EXPECT_EQ(screen->selectedIndex, IndexPath(2, 0));
    EXPECT_EQ(screen->labelNameForCellBox, "Nature");
    // 40 is the width of the first picture that itemsOnDisk writes.
    EXPECT_EQ(screen->backgroundImage->size().width, 40);
    EXPECT_TRUE(screen->canvasView->transform().isIdentity());
    EXPECT_EQ(screen->backgroundViewCurrentScale, 1);
    EXPECT_EQ(screen->canvasView->center().x, screen->transparentView->bounds().size.width / 2);

    screen->didSelectItemAt(*picker, IndexPath{1, 0});
    EXPECT_TRUE(screen->isNoneCellSelected());
    EXPECT_TRUE(isBundlePicture(screen->backgroundImage, "TransparentImage"));
}

// An item not yet on disk spins over a placeholder until its download completes; tapping it
// meanwhile warns only while offline.
TEST_F(BackgroundPickerTest, AnItemNotOnDiskSpinsUntilItsDownloadFillsTheCell) {
    open(portrait());
    auto item = itemsOnDisk("Nature", 1).front();
    const std::string path = item->fileUrl.path();
    const std::string kept = path + ".kept";
    // The file is moved aside while the item keeps its path, so the item looks like one still to
    // be downloaded and can be completed later. The model is set by hand below because showItems
    // would put a new file on disk.
    std::filesystem::rename(path, kept);
    item->isProcessingFinished = false;
    screen->metaDataModels["Nature"] = {item};
    screen->labelName = "Nature";
    screen->showCategory("Nature");
    settle();
    ASSERT_TRUE(cellAt(2));
    EXPECT_TRUE(cellAt(2)->activityView->isAnimating());
    EXPECT_TRUE(showsPicture(2, "placeholderSmall"));
    // The test calls this completion itself further down, in place of a real download.
    ASSERT_TRUE(item->downloadCompletion);

    auto picker = screen->backgroundCollectionView.lock();
    const auto before = screen->backgroundImage;
    // The online tap comes first, so the warning flag is expected to be down before the offline
    // tap raises it. Neither tap may change the background.
    for (const auto connection : {Reachability::Connection::wifi, Reachability::Connection::unavailable}) {
        Reachability::forceConnection(connection);
        screen->didSelectItemAt(*picker, IndexPath{2, 0});
        EXPECT_EQ(CustomAlertManager::isShowingNoInternetAlert, connection == Reachability::Connection::unavailable);
        EXPECT_EQ(screen->backgroundImage, before);
        settle();
    }
    Reachability::forceConnection(Reachability::Connection::wifi);

    // A failed download leaves the cell waiting; a finished one fills it and stops the spinner.
    item->downloadCompletion(false);
    EXPECT_TRUE(cellAt(2)->activityView->isAnimating());
    // The file is back and the flag set before the completion reports success, so the picture can
    // be read when the cell is filled.
    std::filesystem::rename(kept, path);
    item->isProcessingFinished = true;
    item->downloadCompletion(true);
    // Nothing settles between the completion and this check, so the cell has to be updated within
    // the call itself.
    EXPECT_FALSE(cellAt(2)->activityView->isAnimating());
    auto shown = cellAt(2)->imageView.lock()->image();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->size().width, 40);
    // The picture in the cell has to be the one the screen keeps for this item.
    EXPECT_EQ(screen->imageModelMap.at(item), shown);
}

// Row 3 is the second item in both categories, so it exists each time and only the category
// differs. Nature comes back with newly made items, so the highlight has to follow category and
// row, not the item objects.
TEST_F(BackgroundPickerTest, CatalogueHighlightShowsOnlyInItsOwnCategory) {
    open(portrait());
    showItems("Nature", 2);
    auto picker = screen->backgroundCollectionView.lock();
    screen->didSelectItemAt(*picker, IndexPath{3, 0});
    settle();
    EXPECT_EQ(cellAt(3)->imageView.lock()->layer()->borderWidth(), 2);
    showItems("Travel", 2);
    EXPECT_EQ(cellAt(3)->imageView.lock()->layer()->borderWidth(), 0);
    showItems("Nature", 2);
    EXPECT_EQ(cellAt(3)->imageView.lock()->layer()->borderWidth(), 2);
}

// The longer side becomes 2048 and the other keeps the proportion, for small photos too: 1000 by
// 500 grows by 2.048 to 2048 by 1024, and 3000 by 4000 shrinks by 0.512 to 1536 by 2048.
TEST_F(BackgroundPickerTest, LibraryPhotosAreRedrawnToALongerSideOf2048) {
    open(portrait());
    struct Case {
        int width, height;
        CGFloat expectedWidth, expectedHeight;
    };
    for (const Case& c : {Case{1000, 500, 2048, 1024}, Case{3000, 4000, 1536, 2048}, Case{100, 100, 2048, 2048}}) {
        SCOPED_TRACE(c.width);
        // Moved off the Photos cell before each pick, so that the return to row 0 is the work of
        // this pick.
        screen->selectedIndex = IndexPath{2, 0};
        screen->handlePickedImage(pickedPhoto(plain(c.width, c.height)));
        EXPECT_EQ(screen->backgroundImage->size().width, c.expectedWidth);
        EXPECT_EQ(screen->backgroundImage->size().height, c.expectedHeight);
        EXPECT_EQ(screen->backgroundImage->scale(), 1);
        EXPECT_EQ(screen->selectedIndex, IndexPath(0, 0)) << "the Photos cell is highlighted";
    }
}

TEST_F(BackgroundPickerTest, AnUnreadablePhotoKeepsTheBackgroundAndTheHighlight) {
    open(portrait());
    // Taken once before the loop, so both failures are measured against the same untouched state.
    const auto before = screen->backgroundImage;
    const auto selected = screen->selectedIndex;
    // No picture at all, and one that cannot be redrawn (it has no pixels).
    for (const UIImageRef& picture : {UIImageRef(), UIImage::create(CGImage::create(0, 0, {}))}) {
        screen->handlePickedImage(pickedPhoto(picture));
        auto alert = presentedAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->alertTitle(), std::optional<std::string>("The selected image could not be opened."));
        // Dismissed and settled in each pass, or the second pass could find the first alert and
        // prove nothing.
        alert->dismiss(false);
        settle();
        EXPECT_EQ(screen->backgroundImage, before);
        EXPECT_EQ(screen->selectedIndex, selected);
    }
}

// All three picks carry a readable picture, so only the place of the file decides whether it is
// deleted.
TEST_F(BackgroundPickerTest, DeletesOnlyThePickersOwnCopyOfThePhoto) {
    open(portrait());
    const std::string pickerFolder = UIImagePickerController::temporaryDirectory().path();
    std::filesystem::create_directories(pickerFolder);
    const std::string own = pickerFolder + "/copy.png", outside = folder + "/keep.png";
    // The text of this path starts with the picker's folder, but the ".." leads out of it to a
    // neighbouring file. A plain prefix comparison would take it for the picker's own copy and
    // delete it.
    const std::string climbing = pickerFolder + "/../keep-too.png";
    // Each stream is a temporary that closes at once, so all three files exist before the first
    // pick.
    for (const auto& path : {own, outside, climbing}) std::ofstream(path) << "x";
    for (const auto& path : {own, outside, climbing}) {
        auto info = pickedPhoto(plain(20, 10));
        info.imageURL = URL::fileURL(path);
        screen->handlePickedImage(info);
    }
    EXPECT_FALSE(std::filesystem::exists(own));
    EXPECT_TRUE(std::filesystem::exists(outside));
    EXPECT_TRUE(std::filesystem::exists(climbing));
}

}  // namespace
