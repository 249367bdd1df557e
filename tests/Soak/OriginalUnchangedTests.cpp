// The original photo is never changed: a long mixed sequence of removals, modify-original,
// undo, redo, revert and reopening leaves its bytes as they were (compared by SHA-256).
#include "tests/Support/EditorSoak.h"
#include "tests/Support/PictureFiles.h"

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Photos/PHAsset.h"
#include "Platform/Photos/PHFetchResult.h"
#include "Platform/Photos/PHImageManager.h"
#include "Platform/Photos/PHPhotoLibrary.h"
#include "Platform/Foundation/SHA256.h"
#include "Src/Landing/ExportManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Asks for the asset as the library currently shows it, edits included. The synchronous option
// makes the handler run before requestImage returns, so it may write to the local by reference.
// The result stays empty when no picture is delivered.
UIImageRef shownPicture(const PHAsset& asset) {
    PHImageRequestOptions options;
    options.isSynchronous = true;
    UIImageRef shown;
    PHImageManager::defaultManager().requestImage(asset, PHImageManagerMaximumSize, PHImageContentMode::aspectFit,
                                                  options, [&](UIImageRef image, const PHImageResultInfo&) { shown = image; });
    return shown;
}

TEST(OriginalUnchangedTest, NoSequenceOfEditsModifiesUndoesRedoesOrRevertsChangesTheOriginalFile) {
    // BRELLUM_HOME must be set before this runs, because a string cannot be built from the null
    // that getenv returns otherwise.
    const std::string library = std::string(std::getenv("BRELLUM_HOME")) + "/Library-original";
    std::filesystem::create_directories(library);
    PHPhotoLibrary::setAuthorizationStatusForTesting(PHAuthorizationStatus::authorized);
    PHPhotoLibrary::resetSharedForTesting(library);
    {
        const auto photo = PictureFiles::jpeg(640, 480, 6);
        std::ofstream(library + "/photo.jpg", std::ios::binary)
            .write(reinterpret_cast<const char*>(photo.data()), static_cast<std::streamsize>(photo.size()));
    }
    const std::string original = library + "/photo.jpg";
    // Hashed before the library first looks at the folder, so a change made while the file is
    // being taken in would count too.
    const auto digest = sha256HexOfFile(original);
    ASSERT_TRUE(digest);
    PHPhotoLibrary::shared()->checkForChanges();
    RunLoop::main().runUntilIdle();
    const auto asset = PHAsset::fetchAssets(PHAssetMediaType::image).firstObject();
    ASSERT_TRUE(asset);

    EditorSoak soak;
    auto manager = std::make_shared<ExportManager>();
    const auto objects = EditorSoak::picture(640, 480);
    soak.open(objects, asset);
    // A fixed walk through every kind of step, twice over.
    const std::string steps = "rrmurmxuumRrmxrmuRummrxxmu";
    // Keeps counting across reopenings: the six 'r' steps ask for objects 0 to 5, each once.
    int removal = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i) + " '" + steps[i] + "'");
        switch (steps[i]) {
            case 'r': soak.removeObject(removal++); break;
            case 'm': manager->modifyOriginal(asset, soak.canvasPicture()); break;
            // The results of undo and redo are ignored, because the walk also asks for steps that
            // do not exist. The 'u' right after the second 'R', for example, finds the history
            // already walked back to its start.
            case 'u': soak.undo(); break;
            case 'x': soak.redo(); break;
            case 'R':
                // Revert: back to the first state, written as the asset's look.
                while (soak.undo()) {}
                manager->modifyOriginal(asset, soak.canvasPicture());
                break;
        }
        // Settling first gives work started by this step the chance to reach the disk before the
        // bytes are compared.
        EditorSoak::settle();
        EXPECT_EQ(sha256HexOfFile(original), digest);
        // Only 'm' closes and reopens the editor. 'R' also writes the asset but goes on in the
        // same session.
        if (steps[i] == 'm') {
            // Reopened on what the library now shows, as the landing screen would.
            soak.close();
            const auto shown = shownPicture(*asset);
            ASSERT_TRUE(shown);
            soak.open(objects, asset);
        }
    }
    soak.close();
    EXPECT_EQ(sha256HexOfFile(original), digest);
    // The authorization and the shared library outlive this test, so both overrides are taken
    // back.
    PHPhotoLibrary::setAuthorizationStatusForTesting(std::nullopt);
    PHPhotoLibrary::resetSharedForTesting(std::nullopt);
}

}  // namespace
