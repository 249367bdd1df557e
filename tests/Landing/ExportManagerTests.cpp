/*
 * Drives the export manager through its three ways out: a new copy in the photo library, an edit
 * of an existing photo, and a file for the share sheet. Library work starts in the call and is
 * finished by the main run loop, so several tests look at the state before turning the loop and
 * again afterwards. Outcomes are read from the library itself, from the alert or success card on
 * the editor, from printed lines, and from the delegate count and the review flag.
 */
#include "ExportTestSupport.h"

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Photos/PHAsset.h"
#include "Platform/Photos/PHContentEditingOutput.h"
#include "Platform/Photos/PHImageManager.h"
#include "Platform/Photos/PHPhotoLibrary.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIActivityViewController.h"
#include "Platform/UIKit/UIAlertController.h"
#include "Platform/UIKit/UILabel.h"
#include "Src/Shell/CommonUtils.h"
#include "Src/Shell/SaveSuccessView.h"

#include <sys/stat.h>

#include <functional>
#include <optional>

namespace {

// Counts how often the manager announces a save, so a test can also show that a failed or refused
// one was not announced.
class CountingDelegate : public ExportManagerDelegate {
public:
    void didSaveImage() override { ++saves; }
    int saves = 0;
};

class ExportManagerTest : public ExportTest {
protected:
    // The base set-up runs first and the manager is made after it. The fixture keeps its own hold
    // on the delegate, so the count can be read whatever happens to the manager.
    void SetUp() override {
        ExportTest::SetUp();
        manager = std::make_shared<ExportTestManager>();
        manager->exportManagerDelegate = delegate;
    }

    // The red value marks the picture: shownRed can later tell the original from an edit by this
    // one byte.
    PHAssetRef addOriginal(const std::string& name, std::uint8_t red) {
        solidImage(12, 8, red)->pngData()->writeToFile(libraryFolder + "/" + name);
        PHPhotoLibrary::shared()->checkForChanges();
        RunLoop::main().runUntilIdle();
        return PHAsset::fetchAssets(PHAssetMediaType::image).firstObject();
    }

    // Gives the first byte of the picture the library currently shows for the asset, edits
    // included. The request is synchronous because the handler writes to a local variable that
    // must be filled before the return; without a picture the result is 0.
    static std::uint8_t shownRed(const PHAsset& asset) {
        PHImageRequestOptions options;
        options.isSynchronous = true;
        std::uint8_t red = 0;
        PHImageManager::defaultManager().requestImage(asset, PHImageManagerMaximumSize, PHImageContentMode::aspectFit,
                                                      options, [&](UIImageRef image, const PHImageResultInfo&) {
                                                          if (image) red = image->cgImage()->data()[0];
                                                      });
        return red;
    }

    std::shared_ptr<ExportTestManager> manager;
    std::shared_ptr<CountingDelegate> delegate = std::make_shared<CountingDelegate>();
};

TEST_F(ExportManagerTest, SaveAsCopyAddsAPictureAndAsksForAReviewOnlyAfterTheCardHasGone) {
    auto picture = solidImage(10, 10, 77);
    manager->saveAsCopy(picture);
    EXPECT_EQ(manager->editedImage, picture);
    RunLoop::main().runUntilIdle();

    auto saved = PHAsset::fetchAssets(PHAssetMediaType::image);
    ASSERT_EQ(saved.count(), 1u);
    auto card = successCard();
    ASSERT_TRUE(card);
    // Copies and edits share one kind of card, and only the label tells them apart.
    EXPECT_NE(card->modifyLabel.lock()->text(), "Modify Successful");
    // The editor takes no touches while the card is up; the delegate call and the review flag are
    // still outstanding here.
    EXPECT_FALSE(editor->view()->isUserInteractionEnabled());
    EXPECT_EQ(delegate->saves, 0);
    EXPECT_FALSE(CommonUtils::shared().flagValue(ExportManager::kReviewSessionKey));

    // By 1.9 seconds the card must have gone, and only then are the save announced and the review
    // flag set.
    RunLoop::main().advance(1.9);
    EXPECT_FALSE(successCard());
    EXPECT_EQ(delegate->saves, 1);
    EXPECT_TRUE(CommonUtils::shared().flagValue(ExportManager::kReviewSessionKey));
}

// A quit asked for meanwhile waits until the library has the copy or the edit; one whose editor
// closed before the library answered holds it no longer.
TEST_F(ExportManagerTest, AQuitWaitsUntilTheLibraryHasTheCopyOrTheEdit) {
    auto asset = addOriginal("original.png", 30);
    ASSERT_TRUE(asset);
    // The order of the rows matters. The copy row expects two pictures, the original and one copy;
    // the edit row expects red above 190, which the original's 30 cannot give. The last row drops
    // the manager, so a row that uses it cannot follow, and it checks only that the wait comes to
    // an end.
    const struct {
        const char* save;
        std::function<void()> start;
        std::function<bool()> inLibrary;
    } cases[] = {
        {"a copy", [&] { manager->saveAsCopy(solidImage(10, 10, 77)); },
         [] { return PHAsset::fetchAssets(PHAssetMediaType::image).count() == 2; }},
        {"an edit", [&] { manager->modifyOriginal(asset, solidImage(12, 8, 200)); },
         [&] { return shownRed(*asset) > 190; }},
        {"an edit whose editor closed", [&] {
             manager->modifyOriginal(asset, solidImage(12, 8, 100));
             manager.reset();
         },
         [] { return true; }},
    };
    for (const auto& example : cases) {
        example.start();
        // Filled at the moment the background tasks end, with what the library holds then. Empty
        // means the quit is still waiting, which the first check below expects.
        std::optional<bool> savedAtQuit;
        UIApplication::shared()->whenBackgroundTasksEnd([&] { savedAtQuit = example.inLibrary(); });
        EXPECT_FALSE(savedAtQuit) << example.save;
        RunLoop::main().runUntilIdle();
        EXPECT_EQ(savedAtQuit, std::optional<bool>(true)) << example.save;
    }
}

TEST_F(ExportManagerTest, SaveAsCopyWithTooLittleSpaceSavesNothingAndTellsNobody) {
    manager->enoughSpace = false;
    manager->saveAsCopy(solidImage(4, 4, 1));
    // Two seconds is longer than the success card's stay, so a save announced late would show up
    // in the count as well.
    RunLoop::main().advance(2);
    auto alert = presentedAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Not enough storage");
    EXPECT_EQ(PHAsset::fetchAssets(PHAssetMediaType::image).count(), 0u);
    // The space check comes before the picture is stored, so the manager keeps nothing from the
    // refused save.
    EXPECT_FALSE(manager->editedImage);
    EXPECT_EQ(delegate->saves, 0);
    EXPECT_FALSE(CommonUtils::shared().flagValue(ExportManager::kReviewSessionKey));
}

TEST_F(ExportManagerTest, AFailedAlbumSaveShowsThePermissionAlertOnlyForARefusedPermission) {
    PHPhotoLibrary::setAuthorizationStatusForTesting(PHAuthorizationStatus::denied);
    manager->saveAsCopy(solidImage(4, 4, 1));
    RunLoop::main().advance(1);
    ASSERT_TRUE(presentedAlert());
    EXPECT_EQ(presentedAlert()->title(), "Permission Denied!");
    // The first alert has to go before the second half, or it could be mistaken for the next one.
    ASSERT_TRUE(presentedAlert()->tapAction("Cancel"));
    RunLoop::main().advance(1);
    ASSERT_FALSE(presentedAlert());

    // A library folder that cannot be written: a different failure, its own alert.
    PHPhotoLibrary::setAuthorizationStatusForTesting(std::nullopt);
    // With a plain file at this path, no folder can be created beneath it, so the library cannot
    // store the copy. The refused permission was lifted first, because otherwise it would be the
    // reason for the failure again.
    FileManager::defaultManager().createFile(libraryFolder + "-blocker", {1});
    PHPhotoLibrary::resetSharedForTesting(libraryFolder + "-blocker/Pictures");
    manager->saveAsCopy(solidImage(4, 4, 1));
    RunLoop::main().advance(2);
    ASSERT_TRUE(presentedAlert());
    EXPECT_EQ(presentedAlert()->title(), "Save Failed");
    EXPECT_FALSE(successCard());
    EXPECT_EQ(delegate->saves, 0);
}

TEST_F(ExportManagerTest, ModifyWritesAnEditWithTheApplicationsAdjustmentDataAndKeepsTheOriginal) {
    auto asset = addOriginal("original.png", 30);
    ASSERT_TRUE(asset);
    // Read before the edit, so the whole file can be compared afterwards.
    auto originalBytes = Data::contentsOfFile(libraryFolder + "/original.png");

    manager->modifyOriginal(asset, solidImage(12, 8, 200));
    RunLoop::main().runUntilIdle();

    EXPECT_EQ(Data::contentsOfFile(libraryFolder + "/original.png"), originalBytes);
    // The edit is stored as a JPEG, which is lossy, hence the tolerance of 3.
    EXPECT_NEAR(shownRed(*asset), 200, 3);
    // The library keeps an edit apart from the photo, in a folder under .edits that carries the
    // photo's file name.
    auto stored = PropertyList::readFile(libraryFolder + "/.edits/original.png/adjustment.plist");
    ASSERT_TRUE(stored && stored->dictionary());
    const auto& fields = *stored->dictionary();
    // The bundle identifier is expected twice: as the format identifier and as the adjustment data
    // itself.
    const std::string bundleIdentifier = *Bundle::main().bundleIdentifier();
    EXPECT_EQ(*fields.at("formatIdentifier").string(), bundleIdentifier);
    EXPECT_EQ(*fields.at("formatVersion").string(), "1.0");
    EXPECT_EQ(fields.at("data").data()->toString(), bundleIdentifier);

    auto card = successCard();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->modifyLabel.lock()->text(), "Modify Successful");
    // The pending output is dropped once the edit is in the library, while the asset stays set.
    EXPECT_FALSE(manager->editedOutput);
    EXPECT_EQ(manager->originalPhAsset, asset);
    // Unlike a copy, an edit neither tells the delegate nor asks for a review, even after the
    // card's time is over.
    RunLoop::main().advance(2);
    EXPECT_FALSE(CommonUtils::shared().flagValue(ExportManager::kReviewSessionKey));
    EXPECT_EQ(delegate->saves, 0);
}

TEST_F(ExportManagerTest, AModifyThatCannotBeWrittenIsNotSubmittedAndIsReported) {
    auto asset = addOriginal("original.png", 30);
    // Wider than any JPEG may be: there is no JPEG to write.
    manager->modifyOriginal(asset, solidImage(70000, 1, 200));
    RunLoop::main().runUntilIdle();
    // Fetched again by identifier, so the answer comes from the library and not from the object
    // held since before the attempt.
    EXPECT_FALSE(PHAsset::fetchAssets({asset->localIdentifier()}).firstObject()->hasAdjustments());
    ASSERT_TRUE(presentedAlert());
    EXPECT_EQ(presentedAlert()->title(), "Modify Failed");
    EXPECT_FALSE(successCard());
}

TEST_F(ExportManagerTest, AModifyOfAnAssetThatWentAwayEndsWithALogLineAndAnAlert) {
    auto asset = addOriginal("original.png", 30);
    // The file goes without the library being told, so the asset object is still at hand when the
    // edit asks for its input.
    FileManager::defaultManager().removeItem(libraryFolder + "/original.png");
    manager->modifyOriginal(asset, solidImage(12, 8, 200));
    RunLoop::main().runUntilIdle();
    // rfind with position 0 matches only at the start of the line, so this is a prefix test.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.rfind("Error: cannot get editing input", 0) == 0; }));
    ASSERT_TRUE(presentedAlert());
    EXPECT_EQ(presentedAlert()->title(), "Modify Failed");
    EXPECT_FALSE(FileManager::defaultManager().fileExists(libraryFolder + "/.edits/original.png"));
}

TEST_F(ExportManagerTest, AnEditorClosedBeforeTheLibraryAnswersSeesNothing) {
    auto asset = addOriginal("original.png", 30);
    manager->modifyOriginal(asset, solidImage(12, 8, 200));
    // Dropped after the call but before the loop turns, so the library's answer arrives with no
    // manager left. Neither card nor alert may appear, and the edit must not be made.
    manager.reset();
    RunLoop::main().runUntilIdle();
    EXPECT_FALSE(successCard());
    EXPECT_FALSE(presentedAlert());
    EXPECT_FALSE(PHAsset::fetchAssets({asset->localIdentifier()}).firstObject()->hasAdjustments());
}

TEST_F(ExportManagerTest, ShareWritesTheOneShareFileInThePrivateTemporaryFolder) {
    auto temporary = FileManager::defaultManager().temporaryDirectory();
    auto first = manager->makeShareFile(solidImage(6, 6, 10));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->path(), temporary.appendingPathComponent(ExportManager::kShareFilePath).path());
    // The line is printed when a share file is already there, so this needs a temporary folder
    // without one from an earlier test.
    EXPECT_FALSE(printed("File Found!"));
    struct stat info {};
    ASSERT_EQ(::stat(temporary.path().c_str(), &info), 0);
    // 0077 selects the permission bits of group and others: mode 0700 leaves 0 and passes, while
    // 0750 leaves 050 and fails.
    EXPECT_EQ(info.st_mode & 0077, 0u) << "no one else may read the share file";

    // Low space does not stop a share as it stops a copy: the alert appears, but the file is still
    // written and its URL returned.
    manager->enoughSpace = false;
    auto second = manager->makeShareFile(solidImage(6, 6, 240));
    ASSERT_TRUE(second);
    // Both shares use one path, so the second replaces the first; the red near 240 read back below
    // shows that it did.
    EXPECT_EQ(*second, *first);
    EXPECT_TRUE(printed("File Found!"));
    RunLoop::main().runUntilIdle();
    ASSERT_TRUE(presentedAlert());
    EXPECT_EQ(presentedAlert()->title(), "Not enough storage");
    auto written = UIImage::contentsOfFile(second->path());
    ASSERT_TRUE(written);
    EXPECT_NEAR(written->cgImage()->data()[0], 240, 3);
    // Sharing leaves the manager's edited picture unset, in contrast to saving a copy.
    EXPECT_FALSE(manager->editedImage);

    // The share sheet keeps the file it was handed.
    UIActivityViewController sheet({*second});
    ASSERT_EQ(sheet.itemDescriptions().size(), 1u);
    EXPECT_NE(sheet.itemDescriptions()[0].find(ExportManager::kShareFilePath), std::string::npos);
}

TEST_F(ExportManagerTest, AShareFileThatCannotBeWrittenGivesNoURL) {
    // A file where the share file's folder belongs.
    auto temporary = FileManager::defaultManager().temporaryDirectory();
    // An earlier share may have left a folder of this name, which has to go before a plain file
    // can take its place.
    FileManager::defaultManager().removeItem(temporary.appendingPathComponent("photo").path());
    FileManager::defaultManager().createFile(temporary.appendingPathComponent("photo").path(), {1});
    EXPECT_FALSE(manager->makeShareFile(solidImage(6, 6, 10)));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.rfind("-- Error: ", 0) == 0; }));
    // Without this the blocking file would make later share tests fail too.
    FileManager::defaultManager().removeItem(temporary.appendingPathComponent("photo").path());
}

}  // namespace
