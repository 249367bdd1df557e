// A tap on a picture in the image picker: the window shows it was taken on the same turn, the
// picture is read on a worker and handed to the delegate on a later turn; a second tap meanwhile
// picks nothing, and a pick nobody waits for any more (cancelled, closed, gone) is dropped.

#include "ControllerTestSupport.h"

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/QuartzCore/CARenderer.h"
#include "Platform/UIKit/UIImagePickerController.h"
#include "tests/Support/PictureFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

struct PickRecorder : UIImagePickerControllerDelegate {
    std::vector<UIImagePickerControllerInfo> picks;
    int cancels = 0;
    void imagePickerController(UIImagePickerController&, const UIImagePickerControllerInfo& info) override {
        picks.push_back(info);
    }
    void imagePickerControllerDidCancel(UIImagePickerController& picker) override {
        ++cancels;
        // Closes the picker from inside the callback, without animation, as an application's
        // delegate does on cancel.
        picker.dismiss(false);
    }
};

class ImagePickerPickTest : public ControllerTest {
protected:
    void SetUp() override {
        // Has to run first, since it makes the window that showRoot needs.
        ControllerTest::SetUp();
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // Named after the running test, so that the tests do not write over each other's files.
        folder = FileManager::defaultManager().homeDirectory() + "/Picks-" + test->name();
        FileManager::defaultManager().createDirectory(folder, true);
        const std::string photo = folder + "/photo.jpg", damaged = folder + "/damaged.jpg";
        Data(PictureFiles::jpeg(300, 200)).writeToFile(photo);
        Data(PictureFiles::Bytes{0xFF, 0xD8, 0xFF, 0x00}).writeToFile(damaged);
        // The tests rely on this order: item 0 can be read, item 1 cannot. The paths are captured
        // by value because the source is called after SetUp has returned.
        UIImagePickerController::setLibrarySource([photo, damaged] {
            return std::vector<UIImagePickerLibraryItem>{{photo, nullptr, false}, {damaged, nullptr, false}};
        });
        showRoot(host);
    }
    void TearDown() override {
        // Runs the work still queued while the library source is in place. The source is shared by
        // all pickers and would outlive this test, so it is taken away afterwards.
        ControllerTest::TearDown();
        UIImagePickerController::setLibrarySource(nullptr);
    }
    // A picker on screen with its grid's pictures made.
    std::shared_ptr<UIImagePickerController> openPicker() {
        auto picker = std::make_shared<UIImagePickerController>();
        picker->delegate = recorder;
        host->present(picker, false);
        RunLoop::main().runUntilIdle();
        return picker;
    }
    CGImageRef windowPicture() const { return CARenderer::image(*window->layer(), 1); }
    static std::size_t copiesLeft() {
        std::error_code ignored;
        const std::filesystem::path copies = UIImagePickerController::temporaryDirectory().path();
        std::size_t count = 0;
        // With the error code given, a folder that does not exist yields the end iterator instead
        // of throwing, so the count is 0.
        for (auto it = std::filesystem::directory_iterator(copies, ignored); it != std::filesystem::directory_iterator();
             ++it)
            ++count;
        return count;
    }

    std::string folder;
    std::shared_ptr<UIViewController> host = std::make_shared<UIViewController>();
    std::shared_ptr<PickRecorder> recorder = std::make_shared<PickRecorder>();
};

bool samePixels(const CGImage& a, const CGImage& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    // Goes row by row over width * 4 bytes, so any padding at the end of a row is left out of the
    // comparison.
    for (int y = 0; y < a.height(); ++y)
        if (!std::equal(a.row(y), a.row(y) + a.width() * 4, b.row(y))) return false;
    return true;
}

TEST_F(ImagePickerPickTest, ATapShowsAtOnceAndThePictureFollowsOnALaterTurn) {
    struct Case {
        std::size_t item;
        bool readable;
    };
    // A damaged picture still reaches the delegate, without a picture, for its alert.
    for (const Case& c : {Case{0, true}, Case{1, false}}) {
        SCOPED_TRACE(c.item);
        // The recorder serves both passes, so the picks of the first must go before the second is
        // counted.
        recorder->picks.clear();
        auto picker = openPicker();
        const auto before = windowPicture();

        ASSERT_TRUE(picker->pickItem(c.item));
        EXPECT_TRUE(recorder->picks.empty()) << "the picture is read off the main thread";
        EXPECT_FALSE(samePixels(*windowPicture(), *before)) << "the tap shows in the next frame";
        EXPECT_FALSE(picker->pickItem(c.item)) << "a second tap picks nothing more";
        // 1 - item is the other cell, so the refusal holds for the whole grid while a pick is
        // pending, not just for the cell tapped.
        EXPECT_FALSE(picker->pickItem(1 - c.item));

        // Lets the worker finish and its answer come back to the main loop; the pick count below
        // is 1, so the refused taps left nothing queued.
        RunLoop::main().runUntilIdle();
        ASSERT_EQ(recorder->picks.size(), 1u);
        const auto& info = recorder->picks[0];
        EXPECT_EQ(info.mediaType, "public.image");
        EXPECT_EQ(info.originalImage != nullptr, c.readable);
        EXPECT_EQ(info.imageURL.has_value(), c.readable);
        if (c.readable) {
            EXPECT_EQ(info.originalImage->size(), (CGSize{300, 200}));
            EXPECT_TRUE(FileManager::defaultManager().fileExists(info.imageURL->path()));
        }
        EXPECT_TRUE(samePixels(*windowPicture(), *before)) << "a picker kept open is left as it was";
        EXPECT_TRUE(picker->pickItem(1 - c.item)) << "once answered, the picker takes a tap again";
        RunLoop::main().runUntilIdle();
        EXPECT_EQ(recorder->picks.size(), 2u);

        // The host must be free again before the next pass presents its own picker.
        picker->dismiss(false);
        RunLoop::main().runUntilIdle();
    }
}

TEST_F(ImagePickerPickTest, APickNobodyWaitsForAnyMoreIsDroppedWithItsCopy) {
    enum class Ending { cancelled, closed, destroyed };
    for (Ending ending : {Ending::cancelled, Ending::closed, Ending::destroyed}) {
        SCOPED_TRACE(static_cast<int>(ending));
        recorder->picks.clear();
        recorder->cancels = 0;
        auto picker = openPicker();
        // Taken before the pick and compared at the end, so copies left by earlier picks do not
        // disturb the check.
        const std::size_t copies = copiesLeft();
        ASSERT_TRUE(picker->pickItem(0));

        // Watches the picker without keeping it alive, which the destroyed case depends on.
        std::weak_ptr<UIImagePickerController> watch = picker;
        if (ending == Ending::cancelled) {
            EXPECT_TRUE(picker->cancel());
            // The delegate hears of the cancel before cancel() returns, with no turn of the run
            // loop between.
            EXPECT_EQ(recorder->cancels, 1);
        } else {
            picker->dismiss(false);
            // Gives up the test's own reference while the read is still pending; in the closed
            // case the picker stays alive but off screen.
            if (ending == Ending::destroyed) picker.reset();
        }
        RunLoop::main().runUntilIdle();
        // Moves the manual clock on as well, so that an answer put off by a timer would also show
        // up.
        RunLoop::main().advance(1);

        EXPECT_TRUE(recorder->picks.empty()) << "no answer after the picker closed";
        EXPECT_EQ(host->presentedViewController(), nullptr) << "nothing shown again";
        EXPECT_EQ(copiesLeft(), copies) << "the late copy is not left behind";
        // Checked for this ending alone, because in the others the local picker still holds a
        // reference.
        if (ending == Ending::destroyed) EXPECT_TRUE(watch.expired()) << "the read keeps no picker alive";
    }
}

}  // namespace
