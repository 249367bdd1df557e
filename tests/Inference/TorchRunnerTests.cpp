/*
 * Tries the conversions between pictures, floats and bytes on tiny inputs, then runs the
 * communicator with a missing model and with the one in the build's bundle. That last run unpacks
 * the model archive into a temporary folder, loads the network from there and has it fill a marked
 * square in a synthetic picture. Console output is part of what is checked, so a capture is opened
 * before the code that prints.
 */
#include "Src/Inference/PytorchModelCommunicator.h"
#include "Src/Inference/TorchModule.h"
#include "Src/Inference/UIImageHelper.h"
#include "Src/Inference/UIImagePlanes.h"
#include "Src/Services/Unzipper.h"
#include "tests/Inference/InferenceTestSupport.h"
#include "tests/Services/ServicesTestSupport.h"

#include "Platform/Foundation/Bundle.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The shipped network, unpacked from its archive into a fresh folder.
std::string unpackShippedModel() {
    // The process id keeps test runs going on at the same time apart; clearing the folder first
    // removes what an earlier process with the same id may have left.
    const fs::path folder = fs::temp_directory_path() / ("brellum-model-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path archive = folder / "brellumMLDependencies.zip";
    const auto shipped = Bundle::main().pathForResource("brellumMLDependencies", "zip");
    EXPECT_TRUE(shipped) << "no model archive in the build's bundle";
    // A fatal ASSERT cannot be used in a function that returns a value, so the missing archive is
    // recorded above and this return keeps the empty optional from being dereferenced.
    if (!shipped) return {};
    fs::copy_file(*shipped, archive);
    // Stays false unless the callback reports success, and it is read right after the call, so
    // unzip has to answer before it returns.
    bool unpacked = false;
    Unzipper::unzip(URL::fileURL(archive.string()), [&](bool ok) { unpacked = ok; });
    EXPECT_TRUE(unpacked);
    return (folder / "brellumMLDependencies" / "inpaintingModel_v6_moptimized.pth").string();
}

}  // namespace

TEST(TorchModule, OutputValuesSaturateToBytes) {
    // A fraction is cut off, not rounded: 0.5 * 255 is 127.5 and gives 127. NaN has its own row
    // because it compares false with both limits and so slips through a plain range check.
    const std::pair<float, int> table[] = {{1.0f, 255}, {1.1f, 255}, {2.0f, 255}, {0.5f, 127},
                                           {0.0f, 0},   {-0.3f, 0},  {NAN, 0}};
    for (auto [value, byte] : table) EXPECT_EQ(TorchModule::byteFromOutput(value), byte) << value;
}

TEST(UIImagePlanes, PlanesHoldPremultipliedBytesOverTwoFiftyFive) {
    cv::Mat rgba(2, 3, CV_8UC4, cv::Scalar(255, 128, 0, 255));
    rgba.at<cv::Vec4b>(1, 2) = cv::Vec4b(64, 32, 16, 128);  // premultiplied, half transparent
    const auto planes = planarRGBFloats(*pictureFromRGBA(rgba));
    ASSERT_TRUE(planes);
    ASSERT_EQ(planes->size(), 18u);
    EXPECT_FLOAT_EQ((*planes)[0], 1.0f);
    // The 18 floats are three planes of six: red at 0 to 5, green at 6 to 11, blue at 12 to 17.
    // Alpha gets no plane.
    EXPECT_FLOAT_EQ((*planes)[6], 128 / 255.0f);
    EXPECT_FLOAT_EQ((*planes)[12], 0.0f);
    // Row 1, column 2 is index 1 * 3 + 2 = 5 in each plane. The stored 64 is divided by 255 and
    // not by the pixel's alpha of 128.
    EXPECT_FLOAT_EQ((*planes)[5], 64 / 255.0f);
    EXPECT_FLOAT_EQ((*planes)[11], 32 / 255.0f);

    ConsoleCapture console;
    for (auto [colour, expected] : {std::pair{255, 1.0f}, {0, 0.0f}}) {
        const auto mask = maskFloats(*pictureFromRGBA(cv::Mat(4, 4, CV_8UC4, cv::Scalar(colour, colour, colour, 255))));
        ASSERT_TRUE(mask);
        EXPECT_EQ(*mask, std::vector<float>(16, expected));
    }
    EXPECT_TRUE(console.contains("mask pixel: 255.0"));
}

TEST(UIImageHelper, MakesAnOpaqueUprightPictureAtScaleOne) {
    const std::uint8_t rgb[] = {1, 2, 3, 250, 251, 252};
    const UIImageRef picture = UIImageHelper().convertRGBBufferToUIImage(rgb, 2, 1);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->scale(), 1.0);
    EXPECT_EQ(picture->imageOrientation(), UIImageOrientation::up);
    // Column 1 is the second RGB triple; the source has no alpha, so 255 is filled in.
    EXPECT_EQ(rgbaOf(*picture).at<cv::Vec4b>(0, 1), cv::Vec4b(250, 251, 252, 255));
    EXPECT_EQ(rgbaOf(*picture).at<cv::Vec4b>(0, 0), cv::Vec4b(1, 2, 3, 255));
}

TEST(PytorchModelCommunicator, MissingModelReportsFalseAndAnswersWithoutPicture) {
    ConsoleCapture console;
    // An optional tells a callback that reported false from one that did not come at all.
    std::optional<bool> loaded;
    PytorchModelCommunicator communicator("/nonexistent/model.pth", [&](bool ok) { loaded = ok; });
    EXPECT_EQ(loaded, false);
    EXPECT_FALSE(communicator.isLoaded());
    EXPECT_EQ(console.count("TorchModule error in init: "), 2);
    int answers = 0;
    const UIImageRef picture = pictureFromRGBA(cv::Mat(8, 8, CV_8UC4, cv::Scalar::all(255)));
    // Counting shows that the caller gets exactly one answer even with no network loaded.
    communicator.inpaint(*picture, *picture, [&](UIImageRef result) {
        ++answers;
        EXPECT_FALSE(result);
    });
    EXPECT_EQ(answers, 1);
}

TEST(PytorchModelCommunicator, ShippedNetworkFillsTheMaskAndTheFileIsDeleted) {
    const std::string model = unpackShippedModel();
    ConsoleCapture console;
    std::optional<bool> loaded;
    PytorchModelCommunicator communicator(model, [&](bool ok) { loaded = ok; });
    ASSERT_EQ(loaded, true);
    // Loading consumes the file, which is why the test works on an unpacked copy of its own.
    EXPECT_FALSE(fs::exists(model));
    EXPECT_TRUE(console.contains("PytorchModuleCommunicator:: unzipped model deleted"));

    // Left half red, right half blue; the marked square lies inside the red half.
    cv::Mat picture(64, 64, CV_8UC4, cv::Scalar(220, 20, 20, 255));
    picture.colRange(32, 64).setTo(cv::Scalar(20, 20, 220, 255));
    cv::Mat mask(64, 64, CV_8UC4, cv::Scalar(0, 0, 0, 255));
    // Rect takes x, y, width and height: columns 8 to 19 and rows 24 to 35 are to be filled.
    mask(cv::Rect(8, 24, 12, 12)).setTo(cv::Scalar::all(255));
    picture(cv::Rect(8, 24, 12, 12)).setTo(cv::Scalar(0, 255, 0, 255));  // the object to remove

    UIImageRef filled;
    communicator.inpaint(*pictureFromRGBA(picture), *pictureFromRGBA(mask), [&](UIImageRef result) { filled = result; });
    ASSERT_TRUE(filled);
    EXPECT_EQ(filled->cgImage()->width(), 64);
    // Row 30, column 14 lies in the marked square. It was pure green, so high red with low green
    // means it was filled from the red around it.
    const cv::Vec4b inside = rgbaOf(*filled).at<cv::Vec4b>(30, 14);
    EXPECT_GT(inside[0], 150);
    EXPECT_LT(inside[1], 80);
    EXPECT_EQ(inside[3], 255);
    // Row 5, column 50 is outside the mask and has to come back byte for byte.
    EXPECT_EQ(rgbaOf(*filled).at<cv::Vec4b>(5, 50), cv::Vec4b(20, 20, 220, 255));
    EXPECT_EQ(console.count("inference time:"), 1);
    // The model lies in a subfolder of the temporary one, so two steps up from the file reach the
    // folder to delete.
    fs::remove_all(fs::path(model).parent_path().parent_path());
}
