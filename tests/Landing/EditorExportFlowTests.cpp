// The export flow every editor shares: the modify-original guards in their order (Save as Copy
// offered where the shown photo has no original), and the share sheet anchored on the editor's
// view and shown on a later turn.

#include "ExportTestSupport.h"

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Photos/PHAsset.h"
#include "Platform/Photos/PHPhotoLibrary.h"
#include "Platform/UIKit/UIActivityViewController.h"
#include "Platform/UIKit/UIAlertController.h"
#include "Platform/UIKit/UIBarButtonItem.h"
#include "Platform/UIKit/UIPopoverPresentationController.h"
#include "Platform/UIKit/UIView.h"
#include "Src/Landing/EditorExportFlow.h"
#include "Src/Landing/OriginalAssetWatch.h"

namespace {

// Supplies the manager handed to the flow and a library photo to act as the original. The editor
// and the library folder come from ExportTest.
class EditorExportFlowTest : public ExportTest {
protected:
    // Later tests expect to write the share file first.
    void TearDown() override {
        const auto temporary = FileManager::defaultManager().temporaryDirectory();
        FileManager::defaultManager().removeItem(
            temporary.appendingPathComponent(ExportManager::kShareFilePath).path());
        ExportTest::TearDown();
    }

    // Writes a PNG into the library folder, has the library look for changes and turns the loop
    // before fetching. The result is null if the library did not pick the file up, so callers
    // assert on it.
    PHAssetRef addOriginal() {
        solidImage(12, 8, 90)->pngData()->writeToFile(libraryFolder + "/original.png");
        PHPhotoLibrary::shared()->checkForChanges();
        RunLoop::main().runUntilIdle();
        return PHAsset::fetchAssets(PHAssetMediaType::image).firstObject();
    }

    std::shared_ptr<ExportTestManager> manager = std::make_shared<ExportTestManager>();
};

// The shown-photo variant serves editors whose photo may have been picked inside them: there a
// missing asset is blamed on permission only when access was refused. No guard leads to a write.
TEST_F(EditorExportFlowTest, ModifyOriginalChecksPictureAssetAndFlagInThatOrder) {
    constexpr auto authorized = PHAuthorizationStatus::authorized;
    // One row of the guard table. The flag shown picks the entry point, the next five fields set
    // up the call, alert is the expected title or nullopt for no alert, and edited says whether
    // the manager should receive the photo and the picture.
    struct Case {
        const char* name;
        bool shown;
        PHAuthorizationStatus status;
        bool picture, asset, deleted, withManager;
        std::optional<std::string> alert;
        bool edited;
    };
    const std::string noOriginal = "Cannot Modify Original!";
    // Rows with several things wrong fix the order of the guards. "no picture" also has the
    // deleted flag set yet expects no alert, so the picture is checked first; "no asset" has the
    // flag set too but expects the permission alert, so the asset comes before the flag. "deleted,
    // no manager" still expects its alert, so a missing manager does not silence the earlier
    // guards.
    const Case cases[] = {
        {"no picture", false, authorized, false, false, true, true, std::nullopt, false},
        {"no asset", false, authorized, true, false, true, true, "Permission Denied!", false},
        {"no asset, no manager", false, authorized, true, false, false, false, "Permission Denied!", false},
        {"deleted", false, authorized, true, true, true, true, "Asset Deleted!", false},
        {"deleted, no manager", false, authorized, true, true, true, false, "Asset Deleted!", false},
        {"present", false, authorized, true, true, false, true, std::nullopt, true},
        {"present, no manager", false, authorized, true, true, false, false, std::nullopt, false},
        {"shown: no picture", true, authorized, false, false, false, true, std::nullopt, false},
        {"shown: no asset, authorized", true, authorized, true, false, false, true, noOriginal, false},
        {"shown: no asset, limited", true, PHAuthorizationStatus::limited, true, false, false, true, noOriginal, false},
        {"shown: no asset, not asked yet", true, PHAuthorizationStatus::notDetermined, true, false, false, true,
         noOriginal, false},
        {"shown: no asset, denied", true, PHAuthorizationStatus::denied, true, false, false, true, "Permission Denied!",
         false},
        {"shown: no asset, restricted", true, PHAuthorizationStatus::restricted, true, false, false, true,
         "Permission Denied!", false},
        {"shown: deleted", true, authorized, true, true, true, true, "Asset Deleted!", false},
        {"shown: present", true, authorized, true, true, false, true, std::nullopt, true},
    };
    auto asset = addOriginal();
    ASSERT_TRUE(asset);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new manager for each row, since a photo or picture kept from the row before would make
        // the checks below meaningless.
        manager = std::make_shared<ExportTestManager>();
        OriginalAssetWatch original;
        if (c.asset) original.originalPhAsset = asset;
        original.isAssetDeleted = c.deleted;
        // The override has to be in place before the call and stay until the loop is idle; it is
        // lifted right after so that it does not reach later work.
        PHPhotoLibrary::setAuthorizationStatusForTesting(c.status);
        auto* target = c.withManager ? manager.get() : nullptr;
        auto picture = c.picture ? solidImage(12, 8, 200) : nullptr;
        if (c.shown)
            EditorExportFlow::modifyShownOriginal(*editor, target, original, picture);
        else
            EditorExportFlow::modifyOriginal(*editor, target, original, picture);
        RunLoop::main().runUntilIdle();
        PHPhotoLibrary::setAuthorizationStatusForTesting(std::nullopt);
        auto alert = presentedAlert();
        EXPECT_EQ(alert ? alert->title() : std::optional<std::string>(), c.alert);
        // In rows without a manager this one was not passed in, so it stays empty and both
        // comparisons expect false.
        EXPECT_EQ(manager->originalPhAsset == asset, c.edited);
        EXPECT_EQ(manager->editedImage != nullptr, c.edited) << "no copy is saved unasked";
        // Gives presentations and any success card time to end, so that the dismissal and the next
        // row start from a settled editor.
        RunLoop::main().advance(5);
        if (alert) editor->dismiss(false);
        RunLoop::main().advance(5);
    }
}

TEST_F(EditorExportFlowTest, WithoutAnOriginalTheUserMaySaveACopyInstead) {
    // Both buttons belong to the same alert; running them through one body shows that the picture
    // reaches the manager only by the second.
    for (const std::string button : {"Cancel", "Save as Copy"}) {
        SCOPED_TRACE(button);
        manager = std::make_shared<ExportTestManager>();
        const auto picture = solidImage(12, 8, 200);
        // A default watch holds no asset, which is what brings up the alert with the copy offer.
        EditorExportFlow::modifyShownOriginal(*editor, manager.get(), OriginalAssetWatch(), picture);
        RunLoop::main().advance(1);
        auto alert = presentedAlert();
        ASSERT_TRUE(alert);
        ASSERT_TRUE(alert->tapAction(button));
        RunLoop::main().advance(1);
        // Compares pointers: the manager must hold the very picture that was passed, and after
        // "Cancel" none.
        EXPECT_EQ(manager->editedImage == picture, button == "Save as Copy");
        // Accepting the offer leads to a plain copy, so no original may be set on the manager.
        EXPECT_FALSE(manager->originalPhAsset);
        RunLoop::main().advance(5);
    }
}

TEST_F(EditorExportFlowTest, ShareAnchorsTheSheetOnTheEditorsViewOnALaterTurn) {
    auto anchor = std::make_shared<UIView>(CGRect{{0, 0}, {40, 40}});
    int asked = 0;
    // The flow takes a function in place of a view, so the test can count how often and when the
    // anchor is looked up.
    const auto anchorOf = [&] {
        ++asked;
        return anchor;
    };
    // Nothing without a picture or a manager, and the anchor is not asked for.
    EditorExportFlow::share(*editor, manager.get(), nullptr, anchorOf);
    EditorExportFlow::share(*editor, nullptr, solidImage(6, 6, 10), anchorOf);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(editor->presentedViewController());

    EditorExportFlow::share(*editor, manager.get(), solidImage(6, 6, 10), anchorOf);
    // Still nothing on screen when share returns; the sheet comes only once the run loop has
    // turned.
    EXPECT_FALSE(editor->presentedViewController());
    RunLoop::main().runUntilIdle();
    // The cast gives null if something other than a share sheet, such as an alert, was presented.
    auto sheet = std::dynamic_pointer_cast<UIActivityViewController>(editor->presentedViewController());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(sheet->popoverPresentationController()->barButtonItem());
    // The anchor reaches the popover as the custom view of a bar button item, so that is where to
    // look for it.
    EXPECT_EQ(sheet->popoverPresentationController()->barButtonItem()->customView(), anchor);
}

}  // namespace
