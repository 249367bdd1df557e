/*
 * Checks the photo library over a real folder: saving pictures, access rights, fetching and change
 * blocks. Files get there either through the library's own save and change calls or directly
 * through the fixture's addFile, and the tests then look at both the fetched assets and the
 * folder. Completions are awaited by running the main run loop until it is idle. The forced access
 * status and the shared library are global state, so a test that changes them affects each later
 * call until they are set again.
 */
#include "PhotosTestSupport.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Photos/PHAssetChangeRequest.h"
#include "Platform/Photos/PHLibraryStore.h"
#include "Platform/Photos/PHPhotoLibrary.h"
#include "Platform/Photos/UIImageWriteToSavedPhotosAlbum.h"
#include "Platform/UniformTypeIdentifiers/UTType.h"

#include <algorithm>

namespace {

using LibraryTest = PhotosTest;

// called has to be checked first: error is empty after a successful save and also when the
// completion never ran.
struct SaveOutcome {
    bool called = false;
    bool onMain = false;
    std::optional<NSError> error;
};

// Runs the main run loop before returning, because the completion writes into the local outcome by
// reference and must have finished while that still exists.
SaveOutcome saveToAlbum(const UIImageRef& image) {
    SaveOutcome outcome;
    UIImageWriteToSavedPhotosAlbum(
        image,
        [&outcome](const UIImageRef&, const std::optional<NSError>& error, void*) {
            outcome.called = true;
            outcome.onMain = isMainThread();
            outcome.error = error;
        },
        nullptr);
    RunLoop::main().runUntilIdle();
    return outcome;
}

TEST_F(LibraryTest, AlbumSaveAddsAPictureWithAnIdentifierThatOutlivesTheLibraryObject) {
    auto outcome = saveToAlbum(solidImage(8, 6, 10, 200, 30));
    ASSERT_TRUE(outcome.called);
    EXPECT_TRUE(outcome.onMain);
    EXPECT_FALSE(outcome.error);

    auto saved = PHAsset::fetchAssets(PHAssetMediaType::image);
    ASSERT_EQ(saved.count(), 1u);
    auto asset = saved.firstObject();
    // The first save into an empty folder gets number 1, and a picture saved from memory is stored
    // as a PNG.
    EXPECT_EQ(asset->fileName(), "IMG_0001.PNG");
    auto picture = UIImage::contentsOfFile(pathOf(asset->fileName()));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->cgImage()->width(), 8);
    // Byte 1 is the green of the first pixel, 200 in the picture that was saved. A swap of the red
    // or blue channel with green would show here.
    EXPECT_EQ(picture->cgImage()->data()[1], 200);

    // A new run over the same folder knows the asset by the same identifier.
    PHPhotoLibrary::resetSharedForTesting(folder);
    // The identifier comes from an asset of the earlier library object and is resolved by the new
    // one, so it cannot rest on anything held in memory.
    auto again = PHAsset::fetchAssets({asset->localIdentifier()});
    ASSERT_EQ(again.count(), 1u);
    EXPECT_EQ(again.firstObject()->fileName(), asset->fileName());

    // The fresh library object must go on from what the folder holds: IMG_0001.PNG is there, so
    // the next save becomes IMG_0002.PNG and does not overwrite it.
    saveToAlbum(solidImage(2, 2, 0, 0, 0));
    EXPECT_TRUE(FileManager::defaultManager().fileExists(pathOf("IMG_0002.PNG")));
}

TEST_F(LibraryTest, RefusedAccessFailsTheSaveAndHidesTheAssets) {
    addFile("Existing.png", 4, 4, 9);
    // An undetermined status is refused with the same code as a denied one; saving does not ask
    // for access by itself.
    const struct {
        PHAuthorizationStatus status;
        long code;
    } cases[] = {{PHAuthorizationStatus::denied, PHPhotosErrorAccessUserDenied},
                 {PHAuthorizationStatus::restricted, PHPhotosErrorAccessRestricted},
                 {PHAuthorizationStatus::notDetermined, PHPhotosErrorAccessUserDenied}};
    for (const auto& entry : cases) {
        PHPhotoLibrary::setAuthorizationStatusForTesting(entry.status);
        auto outcome = saveToAlbum(solidImage(4, 4, 1, 2, 3));
        ASSERT_TRUE(outcome.called);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->domain, PHPhotosErrorDomain);
        EXPECT_EQ(outcome.error->code, entry.code);
        EXPECT_EQ(PHAsset::fetchAssets(PHAssetMediaType::image).count(), 0u);
    }
    // Lifting the forced status makes the folder visible again. A count of one shows two things:
    // Existing.png was only hidden, and none of the three refused saves left a file.
    PHPhotoLibrary::setAuthorizationStatusForTesting(std::nullopt);
    auto visible = PHAsset::fetchAssets(PHAssetMediaType::image);
    ASSERT_EQ(visible.count(), 1u);
    EXPECT_EQ(visible.firstObject()->fileName(), "Existing.png");
}

TEST_F(LibraryTest, AuthorisationRequestGrantsAnUndeterminedAccessOnTheLibraryQueue) {
    PHPhotoLibrary::setAuthorizationStatusForTesting(PHAuthorizationStatus::notDetermined);
    std::optional<PHAuthorizationStatus> answer;
    // Starts as true, so the false expected below can only come from the callback having run off
    // the main thread.
    bool onMain = true;
    PHPhotoLibrary::requestAuthorization([&](PHAuthorizationStatus status) {
        answer = status;
        onMain = isMainThread();
    });
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(answer, PHAuthorizationStatus::authorized);
    EXPECT_FALSE(onMain);
    EXPECT_EQ(PHPhotoLibrary::authorizationStatus(), PHAuthorizationStatus::authorized);

    // Asking again does not overturn a decision already made: denied stays denied, whereas
    // undetermined became authorized above. answer still holds authorized here, so the new
    // callback must have replaced it.
    PHPhotoLibrary::setAuthorizationStatusForTesting(PHAuthorizationStatus::denied);
    PHPhotoLibrary::requestAuthorization([&](PHAuthorizationStatus status) { answer = status; });
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(answer, PHAuthorizationStatus::denied);
}

TEST_F(LibraryTest, FetchKeepsTheOrderOfTheIdentifiersAndSkipsUnknownOnes) {
    auto first = addFile("a.png", 2, 2, 1);
    auto second = addFile("b.png", 2, 2, 2);
    // The identifiers are given in the reverse of name order with an unknown one between them, so
    // a result sorted by name or holding a gap would fail.
    auto result = PHAsset::fetchAssets({second, "missing/L0/001", first});
    ASSERT_EQ(result.count(), 2u);
    EXPECT_EQ(result.objectAtIndex(0)->fileName(), "b.png");
    EXPECT_EQ(result.objectAtIndex(1)->fileName(), "a.png");
    // The options value 1 limits the fetch: two known identifiers, one asset returned.
    EXPECT_EQ(PHAsset::fetchAssets({first, second}, PHFetchOptions{1}).count(), 1u);

    // Hidden files, unknown kinds and the edits folder are no assets.
    Data::fromString("x").writeToFile(pathOf(".hidden.png"));
    // The three files hold the same text and differ in name alone, so the kind is judged by the
    // name: the .mp4 counts as a video, the .txt as nothing, and the image count stays at the two
    // PNGs.
    Data::fromString("x").writeToFile(pathOf("notes.txt"));
    Data::fromString("x").writeToFile(pathOf("clip.mp4"));
    EXPECT_EQ(PHAsset::fetchAssets(PHAssetMediaType::image).count(), 2u);
    EXPECT_EQ(PHAsset::fetchAssets(PHAssetMediaType::video).count(), 1u);

    // Looking at a library whose folder does not exist yet leaves no folder behind.
    PHPhotoLibrary::resetSharedForTesting(folder + "/not-yet");
    EXPECT_EQ(PHAsset::fetchAssets(PHAssetMediaType::image).count(), 0u);
    EXPECT_FALSE(FileManager::defaultManager().fileExists(folder + "/not-yet"));
}

// Every kind of picture file the decoder reads is a picture of the library and of the pickers.
TEST_F(LibraryTest, PictureFilesOfEveryKindTheDecoderReadsAreListed) {
    const std::vector<std::string> names{"scan.jfif", "old.jpe", "phone.avif", "paint.bmp", "CAMERA.JFIF", "photo.jpg"};
    // addFile writes PNG bytes whatever the extension says, so the listing is tested on names and
    // not on contents.
    for (const std::string& name : names) addFile(name, 2, 2, 1);
    std::vector<std::string> listed;
    const auto pictures = PHAsset::fetchAssets(PHAssetMediaType::image);
    for (std::size_t i = 0; i < pictures.count(); ++i) listed.push_back(pictures.objectAtIndex(i)->fileName());
    for (const std::string& name : names) {
        EXPECT_EQ(std::count(listed.begin(), listed.end(), name), 1) << name << " is not listed";
        // The part after the first dot is the extension. CAMERA.JFIF yields JFIF in capitals, so
        // the match has to ignore case.
        EXPECT_TRUE(UTType::image().conformsExtension(name.substr(name.find('.') + 1))) << name;
    }
}

TEST_F(LibraryTest, AFailingRequestInAChangeBlockWritesNothing) {
    auto identifier = addFile("a.png", 2, 2, 1);
    auto asset = assetNamed("a.png");
    std::optional<bool> success;
    std::optional<NSError> error;
    PHPhotoLibrary::shared()->performChanges(
        [&] {
            // This request is valid by itself and comes first, so it would leave a second picture
            // behind if requests were carried out one by one.
            PHAssetChangeRequest::creationRequestForAsset(solidImage(2, 2, 0, 0, 0));
            PHAssetChangeRequest::changeRequestForAsset(*asset);  // no output: refused
        },
        [&](bool ok, const std::optional<NSError>& failure) {
            success = ok;
            error = failure;
        });
    RunLoop::main().runUntilIdle();
    // An empty optional does not equal false, so this also fails if the completion never ran.
    EXPECT_EQ(success, false);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, PHPhotosErrorInvalidResource);
    // Still one picture: the refused second request took the valid creation down with it.
    EXPECT_EQ(PHAsset::fetchAssets(PHAssetMediaType::image).count(), 1u);
    EXPECT_EQ(asset->localIdentifier(), identifier);
}

TEST_F(LibraryTest, ChangeRequestOutsideAChangeBlockIsABrokenInvariant) {
    // The death test runs the statement in a child process and looks for the text in its error
    // output, so the abort does not end the test run.
    EXPECT_DEATH(PHAssetChangeRequest::creationRequestForAsset(solidImage(1, 1, 0, 0, 0)), "inside a change block");
}

}  // namespace
