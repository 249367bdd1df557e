// The export flow every editor shares: the modify-original guards in their order, and the share
// sheet anchored on the editor's view and shown on a later turn.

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

class EditorExportFlowTest : public ExportTest {
protected:
    // Later tests expect to write the share file first.
    void TearDown() override {
        const auto temporary = FileManager::defaultManager().temporaryDirectory();
        FileManager::defaultManager().removeItem(
            temporary.appendingPathComponent(ExportManager::kShareFilePath).path());
        ExportTest::TearDown();
    }

    PHAssetRef addOriginal() {
        solidImage(12, 8, 90)->pngData()->writeToFile(libraryFolder + "/original.png");
        PHPhotoLibrary::shared()->checkForChanges();
        RunLoop::main().runUntilIdle();
        return PHAsset::fetchAssets(PHAssetMediaType::image).firstObject();
    }

    std::shared_ptr<ExportTestManager> manager = std::make_shared<ExportTestManager>();
};

TEST_F(EditorExportFlowTest, ModifyOriginalChecksPictureAssetAndFlagInThatOrder) {
    struct Case {
        const char* name;
        bool picture, asset, deleted, withManager;
        std::optional<std::string> alert;
        bool edited;
    };
    const Case cases[] = {
        {"no picture", false, false, true, true, std::nullopt, false},
        {"no asset", true, false, true, true, "Permission Denied!", false},
        {"no asset, no manager", true, false, false, false, "Permission Denied!", false},
        {"deleted", true, true, true, true, "Asset Deleted!", false},
        {"deleted, no manager", true, true, true, false, "Asset Deleted!", false},
        {"present", true, true, false, true, std::nullopt, true},
        {"present, no manager", true, true, false, false, std::nullopt, false},
    };
    auto asset = addOriginal();
    ASSERT_TRUE(asset);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        manager = std::make_shared<ExportTestManager>();
        OriginalAssetWatch original;
        if (c.asset) original.originalPhAsset = asset;
        original.isAssetDeleted = c.deleted;
        EditorExportFlow::modifyOriginal(*editor, c.withManager ? manager.get() : nullptr, original,
                                         c.picture ? solidImage(12, 8, 200) : nullptr);
        RunLoop::main().runUntilIdle();
        auto alert = presentedAlert();
        EXPECT_EQ(alert ? alert->title() : std::optional<std::string>(), c.alert);
        EXPECT_EQ(manager->originalPhAsset == asset, c.edited);
        RunLoop::main().advance(5);
        if (alert) editor->dismiss(false);
        RunLoop::main().advance(5);
    }
}

TEST_F(EditorExportFlowTest, ShareAnchorsTheSheetOnTheEditorsViewOnALaterTurn) {
    auto anchor = std::make_shared<UIView>(CGRect{{0, 0}, {40, 40}});
    int asked = 0;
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
    EXPECT_FALSE(editor->presentedViewController());
    RunLoop::main().runUntilIdle();
    auto sheet = std::dynamic_pointer_cast<UIActivityViewController>(editor->presentedViewController());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(sheet->popoverPresentationController()->barButtonItem());
    EXPECT_EQ(sheet->popoverPresentationController()->barButtonItem()->customView(), anchor);
}

}  // namespace
