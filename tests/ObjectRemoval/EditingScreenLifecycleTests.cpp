// The object-removal screen's set-up, tool-bar states, engine mode, back flow, save sheet
// and the watch on the original asset.

#include "EditingScreenFixture.h"
#include "EditorPictureMatch.h"

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Photos/PHAssetChangeRequest.h"
#include "Platform/Photos/PHPhotoLibrary.h"
#include "Platform/Reachability/Reachability.h"
#include "Platform/Foundation/URL.h"
#include "Platform/UIKit/UIActivityViewController.h"
#include "Platform/UIKit/UIAlertController.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UISlider.h"
#include "Src/Shell/CommonConstants.h"
#include "Src/Shell/CustomAlertManager.h"

#include <filesystem>

namespace {

// Counts the calls, so a test can tell closing once from not at all or twice.
struct Presenter : EditingViewControllerDelegate {
    int closed = 0;
    void didCloseEditing() override { ++closed; }
};

class EditingScreenLifecycleTest : public EditingScreenFixture {
protected:
    void press(const std::weak_ptr<UIButton>& button) { tap(button.lock()); }
    // A manager of its own with no network loaded nor archive on disk: the shared one may
    // hold the network another test of this process loaded.
    void withoutModel() {
        // Needs an opened screen, since the new manager reports to it and takes the place of its
        // present one.
        auto manager = InpaintingModelManager::make();
        // The archive's path may hold a file from an earlier download, which would make the offer
        // to download needless.
        std::filesystem::remove(manager->archiveURL().path());
        // The replacement starts without a link to the screen; its answers reach the screen only
        // through this delegate.
        manager->delegate = std::static_pointer_cast<InpaintingModelManagerDelegate>(screen);
        screen->inpaintingModelManager = manager;
    }
};

TEST_F(EditingScreenLifecycleTest, OpensInQuickBasicModeWithOneHistoryLevel) {
    open(pictureWithObject());
    EXPECT_EQ(screen->currentlySelectedOperation, OperationType::quick);
    EXPECT_EQ(screen->inpaintModeType, InpaintModeType::basic);
    EXPECT_EQ(UserDefaults::standard()->stringForKey("DefaultInpaintingMode"), std::optional<std::string>("Basic"));
    EXPECT_TRUE(screen->zoomView.lock()->isHidden());
    EXPECT_TRUE(showsPicture(screen->imageFitButton, "Fit_deactive"));
    EXPECT_FALSE(screen->undoRedoWrapper->canUndo());
    // The value is optional, so this asks for a stored false and not merely for nothing stored.
    EXPECT_EQ(screen->isBlankStateSaved, std::optional<bool>(false));
    ASSERT_TRUE(screen->containerView.lock()->drawingView);
}

TEST_F(EditingScreenLifecycleTest, ToolButtonsFollowTheToolAndTheMask) {
    open(pictureWithObject());
    press(screen->eraseButton);  // ignores touches while nothing is marked
    EXPECT_EQ(screen->currentlySelectedOperation, OperationType::quick);
    // Selecting in code goes past the button, which takes no touches on an empty mask. The eraser
    // then counts as the current tool and its button becomes active although nothing is marked.
    screen->selectOperation(OperationType::remove);
    EXPECT_TRUE(showsPicture(screen->eraseButton, "Eraser_active"));
    EXPECT_TRUE(screen->eraseButton.lock()->isUserInteractionEnabled());

    press(screen->lassoButton);
    EXPECT_TRUE(showsPicture(screen->lassoButton, "Lasso_active"));
    EXPECT_TRUE(showsPicture(screen->brushSettingsButton, "BrushSetting_deactive"));
    EXPECT_FALSE(screen->brushSettingsButton.lock()->isEnabled());
    // A tap would not reach a disabled button, so the handler is called directly to show that it
    // opens nothing by itself either.
    screen->brushSettingButtonPressed(*screen->brushSettingsButton.lock());
    EXPECT_FALSE(screen->presentedViewController());

    press(screen->brushButton);
    EXPECT_TRUE(showsPicture(screen->lassoButton, "Lasso"));
    EXPECT_TRUE(showsPicture(screen->brushSettingsButton, "BrushSetting"));
    // Drawn with the brush, so the marks stay and wait; a quick stroke would have started a
    // removal and left the mask empty.
    stroke({{60, 60}, {90, 60}});
    ASSERT_FALSE(screen->isMaskEmpty());
    // The current tool again changes nothing, the marks stay.
    press(screen->brushButton);
    EXPECT_FALSE(screen->isMaskEmpty());

    press(screen->brushSettingsButton);
    // The cast gives null if some other controller is on screen, so the check below covers the
    // kind of popup as well.
    auto popup = std::dynamic_pointer_cast<BrushSettingViewController>(screen->presentedViewController());
    ASSERT_TRUE(popup);
    EXPECT_FALSE(popup->isCloneType);
    popup->brushSizeSlider.lock()->setValue(0.2f);
    // Setting a slider's value in code sends no action, so the handler is called by hand as a drag
    // would do.
    popup->sliderAdjusted(*popup->brushSizeSlider.lock());
    EXPECT_FLOAT_EQ(screen->brushSliderValue, 0.2f);
    // The new size has to arrive in two places: the value the screen remembers for the slider, and
    // the canvas that paints with it.
    EXPECT_FLOAT_EQ(screen->containerView.lock()->normalizedBrushSize, 0.2f);
}

TEST_F(EditingScreenLifecycleTest, ZoomBadgeAndFitButton) {
    open(pictureWithObject());
    // The percentage is cut, not rounded: 100.9 reads as 100% and leaves the fit button inactive,
    // while 101 activates it. The closing 100 comes after 250, so it also checks the way back to
    // inactive.
    const std::vector<std::tuple<float, std::string, std::string>> cases = {
        {100.9f, "100%", "Fit_deactive"}, {101.f, "101%", "Fit"}, {250.f, "250%", "Fit"}, {100.f, "100%", "Fit_deactive"}};
    for (const auto& [percent, text, picture] : cases) {
        screen->zoomDidChange(percent);
        EXPECT_EQ(screen->zoomViewLabel.lock()->text(), text);
        EXPECT_TRUE(showsPicture(screen->imageFitButton, picture)) << percent;
    }
    screen->setZoomLabelVisible(true);
    EXPECT_FALSE(screen->zoomView.lock()->isHidden());
}

TEST_F(EditingScreenLifecycleTest, AdvancedModeOfflineShowsTheBannerAndStaysBasic) {
    open(pictureWithObject());
    // With a network or an archive at hand the mode would not need the connection, and the offline
    // path would not be reached.
    withoutModel();
    Reachability::forceConnection(Reachability::Connection::unavailable);
    // The flag is static and shared by the whole process, so a value left by an earlier test must
    // not pass for this one's banner.
    CustomAlertManager::isShowingNoInternetAlert = false;
    screen->modeSelectionPanel->selectAdvanceMode();
    // Read before anything settles: the banner is raised within the call itself.
    EXPECT_TRUE(CustomAlertManager::isShowingNoInternetAlert);
    EXPECT_FALSE(presentedAlert());
    EXPECT_EQ(screen->inpaintModeType, InpaintModeType::basic);
    EXPECT_EQ(UserDefaults::standard()->stringForKey("DefaultInpaintingMode"), std::optional<std::string>("Basic"));
    // Lets work queued by the banner run while the screen is still open.
    settle();
}

TEST_F(EditingScreenLifecycleTest, AdvancedModeOffersTheDownloadOnce) {
    open(pictureWithObject());
    withoutModel();
    screen->modeSelectionPanel->selectAdvanceMode();
    settle();
    auto prompt = presentedAlert();
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->alertTitle(), std::optional<std::string>("Download"));
    // Offering the download leaves the mode alone, so cancelling has nothing to put back.
    EXPECT_EQ(screen->inpaintModeType, InpaintModeType::basic);
    ASSERT_TRUE(prompt->tapAction("Cancel"));
    settle();
    EXPECT_FALSE(presentedAlert());
    EXPECT_FALSE(screen->inpaintingModelManager->isModelDownloading());
    // A later request prompts again.
    screen->modeSelectionPanel->selectAdvanceMode();
    settle();
    ASSERT_TRUE(presentedAlert());
    // Closed again so that the test does not end with an alert on screen.
    presentedAlert()->tapAction("Cancel");
    settle();
}

TEST_F(EditingScreenLifecycleTest, BackAsksAndTellsThePresenterOnlyAfterDiscard) {
    // Held here for the whole test, because the count is read after the screen has been left.
    auto presenter = std::make_shared<Presenter>();
    open(pictureWithObject());
    auto below = std::make_shared<UIViewController>();
    // A navigation controller does not pop its root, so another controller is put beneath the
    // screen for Discard to return to.
    navigation->setViewControllers({below, screen}, false);
    settle();
    screen->editingVCDelegate = presenter;

    // The handler wants a button as its sender, and the save button serves for that.
    screen->backButtonPressed(*screen->saveButton.lock());
    settle();
    auto alert = presentedAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle(), std::optional<std::string>("Discard edits?"));
    ASSERT_TRUE(alert->tapAction("Cancel"));
    settle();
    // Cancel must leave both sides untouched: the presenter has heard nothing and the screen is
    // still on top.
    EXPECT_EQ(presenter->closed, 0);
    EXPECT_EQ(navigation->topViewController(), screen);

    screen->backButtonPressed(*screen->saveButton.lock());
    settle();
    ASSERT_TRUE(presentedAlert()->tapAction("Discard"));
    settle();
    // Exactly one call, although the back button was pressed twice.
    EXPECT_EQ(presenter->closed, 1);
    EXPECT_EQ(navigation->topViewController(), below);
}

TEST_F(EditingScreenLifecycleTest, TwoSavePressesLeaveOneDimView) {
    open(pictureWithObject());
    screen->saveButtonPressed(*screen->saveButton.lock());
    // Keeps the first dim view alive after the screen replaces it, so that its superview can still
    // be checked.
    auto first = screen->backgroundViewForSaveVC;
    settle();
    // Read after settle, which gives the fade time to reach its final value on the manual clock.
    EXPECT_NEAR(first->alpha(), 0.7, 1e-6);
    // Takes the save sheet away without touching the dim view, so the second press finds the old
    // one still in place.
    screen->dismiss(false);
    settle();
    screen->saveButtonPressed(*screen->saveButton.lock());
    settle();
    // The second press has to take the earlier view out, or two layers would darken the screen
    // together.
    EXPECT_FALSE(first->superview());
    EXPECT_EQ(screen->backgroundViewForSaveVC->superview(), screen->view());
    screen->hideDimBackground();
    // Read without a settle, so hiding takes effect at once and not through the clock.
    EXPECT_EQ(screen->backgroundViewForSaveVC->alpha(), 0);
}

TEST_F(EditingScreenLifecycleTest, ModifyOriginalKnowsAMissingOrDeletedAsset) {
    // Without an asset: the permission alert.
    open(pictureWithObject());
    // The screen was opened without an asset, so there is no original to write to. The alert is up
    // as soon as the call returns.
    screen->didSelectModifyOriginal();
    ASSERT_TRUE(presentedAlert());
    EXPECT_EQ(presentedAlert()->alertTitle(), std::optional<std::string>("Permission Denied!"));
}

TEST_F(EditingScreenLifecycleTest, AssetRemovedFromTheLibraryFolderIsNoticed) {
    PHPhotoLibrary::shared()->performChanges(
        [&] { PHAssetChangeRequest::creationRequestForAsset(pictureWithObject()); }, nullptr);
    // The asset is fetched only after the queued library change has run.
    settle();
    auto asset = PHAsset::fetchAssets(PHAssetMediaType::image).firstObject();
    ASSERT_TRUE(asset);
    open(pictureWithObject(), asset);
    EXPECT_FALSE(screen->isAssetDeleted.load());

    // The file goes directly from the folder and not through a change request, so the screen has
    // to find out for itself.
    std::filesystem::remove(libraryFolder + "/" + asset->fileName());
    // Coming back to the foreground is what makes the screen look for its asset again.
    NotificationCenter::defaultCenter().post(UIApplicationDidBecomeActiveNotification);
    settle();
    EXPECT_TRUE(screen->isAssetDeleted.load());
    EXPECT_TRUE(printed("SI::: Asset Deleted"));
    // The screen still holds the asset object, so the alert differs from the one for a screen
    // opened without any.
    screen->didSelectModifyOriginal();
    settle();
    ASSERT_TRUE(presentedAlert());
    EXPECT_EQ(presentedAlert()->alertTitle(), std::optional<std::string>("Asset Deleted!"));
}

}  // namespace

namespace {

TEST_F(EditingScreenLifecycleTest, ExportChoicesSaveModifyAndShareTheCanvasPicture) {
    // Puts one picture into the library, which becomes the original that is edited, copied and
    // modified below.
    PHPhotoLibrary::shared()->performChanges([] { PHAssetChangeRequest::creationRequestForAsset(pictureWithObject()); },
                                             nullptr);
    settle();
    auto asset = PHAsset::fetchAssets(PHAssetMediaType::image).firstObject();
    ASSERT_TRUE(asset);
    open(pictureWithObject(), asset);
    // No review card after the save: it would hold the screen's presentation slot.
    UserDefaults::standard()->set(true, CommonConstants::alreadyAskedForRatingKey());
    // A removal first: what leaves must be the canvas picture, not the opened one.
    stroke({{108, 90}, {132, 90}});
    const UIImageRef edited = screen->containerView.lock()->drawingView->exportImageAndMask().first;
    const CGRect whole{{0, 0}, edited->size()};
    // Makes sure there is an edit to export. The square is 144 of 43200 pixels, so a fill about
    // 130 brighter than the object moves the whole picture's mean by only about 0.43, hence the
    // small bound.
    ASSERT_GT(meanDifference(*pictureWithObject(), *edited, whole), 0.1);

    screen->didSelectSaveAsCopy();
    settle();
    auto assets = PHAsset::fetchAssets(PHAssetMediaType::image).objects();
    ASSERT_EQ(assets.size(), 2u);
    // The order of the fetched assets is not relied on: the copy is whichever one does not carry
    // the original's identifier.
    auto copy = assets.front()->localIdentifier() == asset->localIdentifier() ? assets.back() : assets.front();
    auto saved = libraryPicture(*copy);
    ASSERT_TRUE(saved);
    // The copy must match byte for byte, so it has to be stored without loss.
    EXPECT_EQ(largestDifference(*edited, *saved), 0);

    screen->didSelectModifyOriginal();
    settle();
    // Fetched again by identifier, because the object in hand was read before the change.
    auto modified = PHAsset::fetchAssets({asset->localIdentifier()}).firstObject();
    ASSERT_TRUE(modified);
    EXPECT_TRUE(modified->hasAdjustments());
    // The edit is kept beside the original, whose own file must still be in the folder.
    EXPECT_TRUE(std::filesystem::exists(libraryFolder + "/" + asset->fileName()));
    auto rendered = libraryPicture(*modified);
    ASSERT_TRUE(rendered);
    // Written as JPEG: close, not exact.
    EXPECT_LT(meanDifference(*edited, *rendered, whole), 2);

    screen->didSelectShare();
    settle();
    auto sheet = std::dynamic_pointer_cast<UIActivityViewController>(screen->presentedViewController());
    ASSERT_TRUE(sheet);
    // One item is shared, and it is the URL of a file, not an image object. The cast below throws
    // if it holds any other type, which fails the test.
    ASSERT_EQ(sheet->activityItems().size(), 1u);
    auto shared = UIImage::contentsOfFile(std::any_cast<URL>(sheet->activityItems().front()).path());
    ASSERT_TRUE(shared);
    // The shared file is read back from disk and compared with the same tolerance as the modified
    // original.
    EXPECT_LT(meanDifference(*edited, *shared, whole), 2);
}

}  // namespace
