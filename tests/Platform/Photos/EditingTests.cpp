/*
 * Walks through editing a photo: ask an asset for its editing input, build an output from it,
 * write the rendered picture and the adjustment data into that output, then commit it in a library
 * change. The helpers wait for each asynchronous step by running the main run loop until idle, so
 * the tests read in order. They cover a successful edit, outputs that are refused, an asset whose
 * file has gone, and the lifetime of the staging folder.
 */
#include "PhotosTestSupport.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Photos/PHAssetChangeRequest.h"
#include "Platform/Photos/PHContentEditingInput.h"
#include "Platform/Photos/PHContentEditingOutput.h"
#include "Platform/Photos/PHImageManager.h"
#include "Platform/Photos/PHLibraryStore.h"
#include "Platform/Photos/PHPhotoLibrary.h"

namespace {

using EditingTest = PhotosTest;

// Returns the input the callback delivered, or null if there was none. The callback writes to
// locals by reference, so the run loop has to be drained before this returns. Omitting the options
// means the caller claims no understanding of earlier edits.
std::shared_ptr<PHContentEditingInput> requestInput(PHAsset& asset,
                                                    std::optional<PHContentEditingInputRequestOptions> options = {}) {
    std::shared_ptr<PHContentEditingInput> received;
    bool onMain = false;
    asset.requestContentEditingInput(options, [&](std::shared_ptr<PHContentEditingInput> input,
                                                  const std::optional<std::string>&) {
        received = input;
        onMain = isMainThread();
    });
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(onMain);
    return received;
}

// Empty means the change succeeded. The answered flag is needed because a completion handler that
// never ran would also leave the error empty and pass for success.
std::optional<NSError> commit(const PHAsset& asset, const PHContentEditingOutputRef& output) {
    std::optional<NSError> error;
    bool answered = false;
    PHPhotoLibrary::shared()->performChanges(
        [&] { PHAssetChangeRequest::changeRequestForAsset(asset)->setContentEditingOutput(output); },
        [&](bool, const std::optional<NSError>& failure) {
            answered = true;
            error = failure;
        });
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(answered);
    return error;
}

// Reads the first byte of the bitmap. One pixel is enough because the test pictures are of a
// single colour, and a missing image gives 0, which fails a comparison with 220.
std::uint8_t redOf(const UIImageRef& image) {
    return image ? image->cgImage()->data()[0] : 0;
}

UIImageRef currentPicture(const PHAsset& asset) {
    UIImageRef picture;
    PHImageRequestOptions options;
    // A synchronous request calls its handler before requestImage returns, so no run loop pass is
    // needed before picture is read.
    options.isSynchronous = true;
    PHImageManager::defaultManager().requestImage(asset, PHImageManagerMaximumSize, PHImageContentMode::aspectFit,
                                                  options, [&](UIImageRef image, const PHImageResultInfo&) { picture = image; });
    return picture;
}

TEST_F(EditingTest, AnEditIsStoredBesideTheUntouchedOriginalAndShownFromThenOn) {
    addFile("photo.png", 16, 12, 40);
    // Taken before the edit, to prove byte for byte later that the commit left the original file
    // alone.
    auto originalBytes = Data::contentsOfFile(pathOf("photo.png"));
    auto asset = assetNamed("photo.png");
    ASSERT_TRUE(asset);

    auto input = requestInput(*asset);
    ASSERT_TRUE(input);
    EXPECT_EQ(input->fullSizeImageURL().path(), pathOf("photo.png"));
    EXPECT_FALSE(input->adjustmentData());
    auto output = std::make_shared<PHContentEditingOutput>(*input);
    output->setAdjustmentData(std::make_shared<PHAdjustmentData>("org.example.editor", "1.0", Data::fromString("org.example.editor")));
    ASSERT_TRUE(solidImage(16, 12, 220, 0, 0)->jpegData(1.0)->write(output->renderedContentURL()));
    // The rendered file is staged in the private temporary folder, not in the library.
    EXPECT_EQ(output->renderedContentURL().path().rfind(FileManager::defaultManager().temporaryDirectory().path(), 0), 0u);

    EXPECT_FALSE(commit(*asset, output));
    EXPECT_EQ(Data::contentsOfFile(pathOf("photo.png")), originalBytes);
    // The original red is 40 and the edit's is 220. JPEG is lossy even at quality 1.0, hence the
    // tolerance of 3.
    EXPECT_NEAR(redOf(currentPicture(*asset)), 220, 3);
    // The asset is fetched again to see its state after the commit; the identifier must be the
    // same, as an edit does not create a new asset.
    auto edited = assetNamed("photo.png");
    EXPECT_TRUE(edited->hasAdjustments());
    EXPECT_EQ(edited->localIdentifier(), asset->localIdentifier());

    auto stored = PHPhotoLibrary::shared()->store().adjustmentData("photo.png");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->formatIdentifier(), "org.example.editor");
    EXPECT_EQ(stored->formatVersion(), "1.0");
    EXPECT_EQ(stored->data().toString(), "org.example.editor");

    // An editor that understands the earlier edit gets the original and its data; others the edit.
    PHContentEditingInputRequestOptions understands;
    // Accepting the stored version "1.0" is what makes the library hand out the original with its
    // adjustment data, so the editor can resume its work.
    understands.canHandleAdjustmentData = [](const PHAdjustmentData& data) { return data.formatVersion() == "1.0"; };
    auto continued = requestInput(*edited, understands);
    ASSERT_TRUE(continued && continued->adjustmentData());
    EXPECT_EQ(continued->fullSizeImageURL().path(), pathOf("photo.png"));
    // With no such callback the edit is presented as a finished picture: no adjustment data, and
    // the rendered red of 220.
    auto plain = requestInput(*edited);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->adjustmentData());
    EXPECT_NEAR(redOf(plain->displaySizeImage()), 220, 3);
}

// An output needs both adjustment data and a rendered file that decodes as a picture. Each of the
// three outputs breaks one of these conditions, and all must fail with the same code.
TEST_F(EditingTest, AnIncompleteOutputIsRefusedAndLeavesTheAssetAsItWas) {
    addFile("photo.png", 8, 8, 40);
    auto asset = assetNamed("photo.png");
    auto input = requestInput(*asset);
    ASSERT_TRUE(input);

    auto withoutPicture = std::make_shared<PHContentEditingOutput>(*input);
    withoutPicture->setAdjustmentData(std::make_shared<PHAdjustmentData>("a", "1.0", Data()));
    auto withoutData = std::make_shared<PHContentEditingOutput>(*input);
    solidImage(8, 8, 1, 1, 1)->jpegData(1.0)->write(withoutData->renderedContentURL());
    auto notAPicture = std::make_shared<PHContentEditingOutput>(*input);
    notAPicture->setAdjustmentData(std::make_shared<PHAdjustmentData>("a", "1.0", Data()));
    Data::fromString("not a picture").write(notAPicture->renderedContentURL());

    for (const auto& output : {withoutPicture, withoutData, notAPicture}) {
        auto error = commit(*asset, output);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, PHPhotosErrorInvalidResource);
        // Fetched anew in each round, so a refused output that still left a trace would show up
        // here.
        EXPECT_FALSE(assetNamed("photo.png")->hasAdjustments());
    }
}

TEST_F(EditingTest, AnAssetThatHasGoneHasNoInputAndTakesNoEdit) {
    addFile("photo.png", 8, 8, 40);
    auto asset = assetNamed("photo.png");
    // The input has to be obtained while the file exists, because the output built further down
    // needs one.
    auto input = requestInput(*asset);
    ASSERT_TRUE(input);
    FileManager::defaultManager().removeItem(pathOf("photo.png"));

    std::optional<std::string> reason;
    bool called = false;
    asset->requestContentEditingInput(std::nullopt, [&](std::shared_ptr<PHContentEditingInput> gone,
                                                        const std::optional<std::string>& error) {
        called = true;
        EXPECT_FALSE(gone);
        reason = error;
    });
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(called);
    EXPECT_TRUE(reason);

    // This output is complete, with data and a valid picture, so the missing asset is the only
    // reason left to refuse it.
    auto output = std::make_shared<PHContentEditingOutput>(*input);
    output->setAdjustmentData(std::make_shared<PHAdjustmentData>("a", "1.0", Data()));
    solidImage(8, 8, 1, 1, 1)->jpegData(1.0)->write(output->renderedContentURL());
    auto error = commit(*asset, output);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, PHPhotosErrorIdentifierNotFound);
}

TEST_F(EditingTest, TheStagingFolderGoesWithTheOutput) {
    addFile("photo.png", 4, 4, 40);
    auto input = requestInput(*assetNamed("photo.png"));
    ASSERT_TRUE(input);
    std::string folder;
    {
        // The inner scope ends the output's life while the test goes on. The folder path is copied
        // out first, so it can be checked again once the destructor has run.
        PHContentEditingOutput output(*input);
        folder = output.renderedContentURL().deletingLastPathComponent().path();
        EXPECT_TRUE(FileManager::defaultManager().fileExists(folder));
    }
    EXPECT_FALSE(FileManager::defaultManager().fileExists(folder));
}

}  // namespace
