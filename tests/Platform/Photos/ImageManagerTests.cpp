/*
 * Checks what the image manager answers when asked for a picture or a video of an asset. The tests
 * put files into the fixture's library folder, look the asset up by file name and compare the
 * size, colour or error that comes back. Synchronous requests go through one helper that also
 * checks they answer before returning. The asynchronous ones need the main run loop to run before
 * their result can be read, since the answer arrives through it.
 */
#include "PhotosTestSupport.h"

#include "Platform/AVFoundation/AVAsset.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Photos/PHImageManager.h"
#include "Platform/Photos/PHPhotoLibrary.h"
#include "tests/Support/FifoInPlace.h"

namespace {

using ImageManagerTest = PhotosTest;

// Turns the callback style into a return value. The callback captures locals by reference, which
// holds because a synchronous request calls it before requestImage returns. A null info means the
// caller does not want the details; a null result means the manager had no picture to give.
UIImageRef requestSync(const PHAsset& asset, CGSize size, PHImageContentMode mode, PHImageResultInfo* info = nullptr) {
    UIImageRef result;
    bool called = false;
    PHImageRequestOptions options;
    options.isSynchronous = true;
    PHImageManager::defaultManager().requestImage(asset, size, mode, options,
                                                  [&](UIImageRef image, const PHImageResultInfo& answer) {
                                                      called = true;
                                                      result = image;
                                                      if (info) *info = answer;
                                                  });
    EXPECT_TRUE(called) << "a synchronous request answers before it returns";
    return result;
}

TEST_F(ImageManagerTest, PicturesAreFittedToTheTargetSizeAndNeverEnlarged) {
    addFile("wide.png", 400, 200, 50);
    auto asset = assetNamed("wide.png");
    // The source is 400 × 200, so a target of 100 × 100 gives the scales 0.25 and 0.5. Fit takes
    // the smaller one and gives 100 × 50, fill the larger one and gives 200 × 100. Targets above
    // the source size keep 400 × 200. For 1 × 1 the fitted height would be 0.5, and the expected 1
    // shows that no side drops to zero.
    const struct {
        CGSize target;
        PHImageContentMode mode;
        int width, height;
    } cases[] = {
        {{100, 100}, PHImageContentMode::aspectFit, 100, 50},
        {{100, 100}, PHImageContentMode::aspectFill, 200, 100},
        {PHImageManagerMaximumSize, PHImageContentMode::aspectFit, 400, 200},
        {{1000, 1000}, PHImageContentMode::aspectFit, 400, 200},
        {{1, 1}, PHImageContentMode::aspectFit, 1, 1},
    };
    for (const auto& entry : cases) {
        auto image = requestSync(*asset, entry.target, entry.mode);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->cgImage()->width(), entry.width) << entry.target.width;
        EXPECT_EQ(image->cgImage()->height(), entry.height) << entry.target.width;
        // The first byte is the red of the first pixel. The file is of one colour, so resizing
        // must leave the 50 that addFile was given.
        EXPECT_EQ(image->cgImage()->data()[0], 50);
    }
}

TEST_F(ImageManagerTest, AGoneAssetAnswersWithNoPictureAndAReason) {
    addFile("photo.png", 10, 10, 50);
    auto asset = assetNamed("photo.png");
    // The asset is fetched before its file goes, so the request is made with a valid object whose
    // file has vanished in the meantime.
    FileManager::defaultManager().removeItem(pathOf("photo.png"));
    PHImageResultInfo info;
    EXPECT_FALSE(requestSync(*asset, {100, 100}, PHImageContentMode::aspectFit, &info));
    EXPECT_TRUE(info.error);

    // A file that is no picture counts as gone as well.
    Data::fromString("garbage").writeToFile(pathOf("broken.png"));
    EXPECT_FALSE(requestSync(*assetNamed("broken.png"), {100, 100}, PHImageContentMode::aspectFit));
}

// An edit whose rendered picture is a FIFO answers at once, with no picture and a reason, as a
// damaged one does.
TEST_F(ImageManagerTest, AFifoAsTheRenderedEditAnswersAtOnceWithoutAPicture) {
    // The original stays a readable PNG. An answer without a picture therefore also shows that the
    // original is not handed out in place of the unreadable edit.
    addFile("photo.png", 10, 10, 50);
    // The edit's folder carries the full file name of the photo, and it has to exist before the
    // FIFO can be made inside it.
    FileManager::defaultManager().createDirectory(pathOf(".edits/photo.png"), true);
    const std::string fifo = pathOf(".edits/photo.png/rendered.jpg");
    ASSERT_TRUE(FifoInPlace::make(fifo));
    auto asset = assetNamed("photo.png");
    ASSERT_TRUE(asset);
    // The outer optional tells whether the request came back by itself, the bool inside whether it
    // was refused with an error. They are checked apart so that a hang and a wrong answer fail
    // differently.
    const auto refused = FifoInPlace::withoutAWriter(fifo, [&] {
        PHImageResultInfo info;
        return !requestSync(*asset, {100, 100}, PHImageContentMode::aspectFit, &info) && info.error.has_value();
    });
    ASSERT_TRUE(refused.has_value()) << "the request waited on the FIFO";
    EXPECT_TRUE(*refused);
}

TEST_F(ImageManagerTest, AsynchronousRequestsAnswerOnTheMainQueueUnlessCancelled) {
    addFile("photo.png", 64, 32, 50);
    auto asset = assetNamed("photo.png");
    auto& manager = PHImageManager::defaultManager();
    UIImageRef delivered;
    bool onMain = false;
    auto requestID = manager.requestImage(*asset, {16, 16}, PHImageContentMode::aspectFit, std::nullopt,
                                          [&](UIImageRef image, const PHImageResultInfo&) {
                                              delivered = image;
                                              onMain = isMainThread();
                                          });
    EXPECT_NE(requestID, PHInvalidImageRequestID);
    // Nothing may arrive during the call itself; the picture is delivered once the main run loop
    // runs.
    EXPECT_FALSE(delivered);
    RunLoop::main().runUntilIdle();
    ASSERT_TRUE(delivered);
    EXPECT_TRUE(onMain);
    // 64 × 32 fitted into 16 × 16 scales by 0.25, hence a width of 16.
    EXPECT_EQ(delivered->cgImage()->width(), 16);

    PHImageResultInfo info;
    bool answered = false;
    auto cancelled = manager.requestImage(*asset, {16, 16}, PHImageContentMode::aspectFit, std::nullopt,
                                          [&](UIImageRef image, const PHImageResultInfo& answer) {
                                              answered = true;
                                              // delivered still holds the picture of the first
                                              // request, so finding it empty later proves that
                                              // this callback ran and passed null.
                                              delivered = image;
                                              info = answer;
                                          });
    // The cancel comes before the run loop has had a turn, so the request cannot have answered
    // yet. A cancelled request still calls back, with isCancelled set, and callers may count on an
    // answer.
    manager.cancelImageRequest(cancelled);
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(answered);
    EXPECT_FALSE(delivered);
    EXPECT_TRUE(info.isCancelled);
}

TEST_F(ImageManagerTest, VideoAssetsComeAsFileBackedAssets) {
    // The text is no movie data, yet the asset must count as a video and be handed out, so neither
    // step may depend on decoding the contents.
    Data::fromString("not decoded here").writeToFile(pathOf("clip.mov"));
    auto clip = assetNamed("clip.mov");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->mediaType(), PHAssetMediaType::video);
    std::shared_ptr<AVAsset> video;
    PHImageManager::defaultManager().requestAVAsset(*clip, std::nullopt,
                                                    [&](std::shared_ptr<AVAsset> answer, const PHImageResultInfo&) { video = answer; });
    RunLoop::main().runUntilIdle();
    ASSERT_TRUE(std::dynamic_pointer_cast<AVURLAsset>(video));
    EXPECT_EQ(video->url().path(), pathOf("clip.mov"));

    // A picture is no video.
    addFile("photo.png", 2, 2, 1);
    // The expectations on the answer sit inside the callback and would be skipped if it never ran;
    // this flag catches that case.
    bool answered = false;
    PHImageManager::defaultManager().requestAVAsset(*assetNamed("photo.png"), std::nullopt,
                                                    [&](std::shared_ptr<AVAsset> answer, const PHImageResultInfo& info) {
                                                        answered = true;
                                                        EXPECT_FALSE(answer);
                                                        EXPECT_TRUE(info.error);
                                                    });
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(answered);
}

}  // namespace
