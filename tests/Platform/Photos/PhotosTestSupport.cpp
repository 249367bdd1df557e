/*
 * Gives each test a library folder named after it, with the shared library pointed at it, and
 * makes the pictures that the tests put there. Files are written directly into the folder, and
 * assets are then found through the identifier derived from their file name.
 */
#include "PhotosTestSupport.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Photos/PHLibraryStore.h"
#include "Platform/Photos/PHPhotoLibrary.h"

#include <vector>

void PhotosTest::SetUp() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // Suite and test name together keep tests from seeing each other's files.
    folder = FileManager::defaultManager().homeDirectory() + "/Pictures-" + test->test_suite_name() + "-" + test->name();
    FileManager::defaultManager().createDirectory(folder, true);
    PHPhotoLibrary::setAuthorizationStatusForTesting(std::nullopt);
    PHPhotoLibrary::resetSharedForTesting(folder);
}

void PhotosTest::TearDown() {
    // Work still queued may refer to the test's objects, so it runs before they go.
    RunLoop::main().runUntilIdle();
    PHPhotoLibrary::setAuthorizationStatusForTesting(std::nullopt);
}

UIImageRef PhotosTest::solidImage(int width, int height, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = red;
        pixels[i + 1] = green;
        pixels[i + 2] = blue;
        // Alpha stays at 255, so the colour bytes read back as given.
        pixels[i + 3] = 255;
    }
    return UIImage::create(CGImage::create(width, height, std::move(pixels)));
}

std::string PhotosTest::addFile(const std::string& name, int width, int height, std::uint8_t red) {
    auto png = solidImage(width, height, red, 0, 0)->pngData();
    EXPECT_TRUE(png && png->writeToFile(pathOf(name)));
    return PHLibraryStore::identifierForFileName(name);
}

PHAssetRef PhotosTest::assetNamed(const std::string& name) const {
    // Gives firstObject of an empty result when the library does not list the file; tests that are
    // unsure check the asset before using it.
    return PHAsset::fetchAssets({PHLibraryStore::identifierForFileName(name)}).firstObject();
}
