#include "LandingTestSupport.h"
#include "Platform/Dispatch/RunLoop.h"
#include "tests/Support/RunLoopPump.h"

#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Photos/PHAsset.h"
#include "Platform/Photos/PHPhotoLibrary.h"
#include "Platform/ProgressHUD/ProgressHUD.h"
#include "Platform/UIKit/UIAlertController.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIGestureRecognizer.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Src/Inference/HumanSeperated.h"
#include "Src/Landing/SettingsViewController.h"
#include "Src/ObjectRemoval/EditingViewController.h"

#include <filesystem>
#include <fstream>

namespace {

// Picks the first library picture in the landing screen's picker; the picker hands it over
// once a worker has read it.
void pickFirst(LandingTest& test, const std::shared_ptr<UIImagePickerController>& picker) {
    // A failed ASSERT leaves this helper, not the calling test, so the caller goes on and has to
    // check its own result.
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(picker->pickItem(0));
    // Drains the waiting work without a call to advance(), so a caller can still look at the state
    // between the pick and the editor's arrival.
    RunLoop::main().runUntilIdle();
    (void)test;
}

}  // namespace

bool LandingTest::openingEnded() {
    // Dismissals and pushes are animated on the manual clock.
    RunLoop::main().advance(0.5);
    return pushedStandIn() != nullptr || presentedAlert() != nullptr;
}

TEST_F(LandingTest, LoadingStoresOnboardingDoneAndLocksSwipeBack) {
    EXPECT_FALSE(UserDefaults::standard()->boolForKey("SHOULD_SHOW_ONBOARDING"));
    EXPECT_FALSE(navigation->interactivePopGestureRecognizer()->isEnabled());
    EXPECT_EQ(landing->activeVC, ActiveVC::Quelmoravint);
    // This flag is the guard that makes openEditor drop a picture while it is true, so it has to
    // start out false.
    EXPECT_FALSE(landing->isAnyVCPresented);
}

TEST_F(LandingTest, AccessAnswersDecideWhetherThePickerShows) {
    struct Case {
        PHAuthorizationStatus status;
        bool pickerShown;
    };
    // A not-determined status is granted by the library's request (the setting's answer).
    for (const Case& c : {Case{PHAuthorizationStatus::authorized, true}, Case{PHAuthorizationStatus::denied, true},
                          Case{PHAuthorizationStatus::restricted, true}, Case{PHAuthorizationStatus::limited, true},
                          Case{PHAuthorizationStatus::notDetermined, true}}) {
        // Set before the tile is tapped, since the tap is what leads to the picker.
        PHPhotoLibrary::setAuthorizationStatusForTesting(c.status);
        landing->didSelectFeature(ActiveVC::ChangeBackground);
        settle();
        // The picker is expected in all five rows, denied and restricted access included. The
        // status number in the message tells which row failed.
        EXPECT_EQ(presentedPicker() != nullptr, c.pickerShown) << static_cast<int>(c.status);
        EXPECT_EQ(landing->activeVC, ActiveVC::ChangeBackground);
        // Closing the picker empties the presentation slot; otherwise the next row would find this
        // picker and pass without having opened one.
        if (auto picker = presentedPicker()) picker->cancel();
        settle();
        EXPECT_EQ(landing->presentedViewController(), nullptr) << "a cancelled picker closes itself";
    }
}

TEST_F(LandingTest, TileOfAnEditorNotInTheBuildDoesNothing) {
    // Starts from a value that differs both from the tapped tile and from the one set at loading,
    // so neither a change nor a reset could go unnoticed.
    landing->activeVC = ActiveVC::ChangeBackground;
    landing->didSelectFeature(ActiveVC::spiral);
    settle();
    EXPECT_EQ(presentedPicker(), nullptr);
    EXPECT_EQ(landing->activeVC, ActiveVC::ChangeBackground);
}

TEST_F(LandingTest, PreparedPicturesAreUprightWithLongerSide2048) {
    struct Case {
        int width, height;
        CGSize expected;
    };
    // The longer side becomes 2048 and the other follows in proportion: 3024 * 2048 / 4032 = 1536.
    // Smaller pictures are enlarged, as 800 by 600 shows: the factor is 2.56 and 600 becomes 1536.
    for (const Case& c : {Case{3024, 4032, {1536, 2048}}, Case{800, 600, {2048, 1536}}, Case{1000, 1000, {2048, 2048}}}) {
        auto prepared = NewLandingViewController::preparedPicture(solidImage(c.width, c.height));
        ASSERT_NE(prepared, nullptr);
        EXPECT_EQ(prepared->size(), c.expected) << c.width << "x" << c.height;
        // At scale 1 the size in points is also the size in pixels, which the next check confirms
        // on the bitmap itself.
        EXPECT_EQ(prepared->scale(), 1);
        EXPECT_EQ(prepared->cgImage()->width(), static_cast<int>(c.expected.width));
    }
    // A picture stored sideways is turned upright before it is scaled.
    auto sideways = UIImage::create(solidImage(400, 300)->cgImage(), 1, UIImageOrientation::right);
    // The 400 by 300 bitmap is seen as 300 by 400 because of its orientation. Turned first and
    // then scaled by 5.12, it gives 1536 by 2048; scaling without the turn would give 2048 by
    // 1536.
    auto prepared = NewLandingViewController::preparedPicture(sideways);
    EXPECT_EQ(prepared->imageOrientation(), UIImageOrientation::up);
    EXPECT_EQ(prepared->size(), (CGSize{1536, 2048}));
}

TEST_F(LandingTest, PickOpensTheChosenEditorWithThePreparedPictureAndDeletesThePickerCopy) {
    addLibraryPicture(300, 400, "portraitShaped");
    landing->didSelectFeature(ActiveVC::ChangeBackground);
    settle();
    auto picker = presentedPicker();
    ASSERT_NE(picker, nullptr);

    // The copy the picker hands back is watched through the delegate call.
    struct Spy : UIImagePickerControllerDelegate {
        std::shared_ptr<NewLandingViewController> landing;
        std::optional<URL> copy;
        void imagePickerController(UIImagePickerController& p, const UIImagePickerControllerInfo& info) override {
            // Noted before the call is passed on, because the landing screen may take the copy
            // away from then on.
            copy = info.imageURL;
            landing->imagePickerController(p, info);
        }
    };
    auto spy = std::make_shared<Spy>();
    spy->landing = landing;
    // Replaces the picker's delegate after it was presented and before anything is picked, so the
    // spy sees the result first and the landing screen still gets it.
    picker->delegate = spy;
    pickFirst(*this, picker);
    // Looked at before settle(), while the opening is still under way; the HUD has to cover the
    // wait and keep touches out.
    EXPECT_TRUE(ProgressHUD::isVisible());
    EXPECT_EQ(ProgressHUD::status(), "Please wait...");
    EXPECT_TRUE(ProgressHUD::blocksTouches());
    settle();

    auto editor = pushedStandIn();
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->input, nullptr);
    // The 300 by 400 library picture arrives enlarged to the prepared size, so the editor did not
    // get the raw pick.
    EXPECT_EQ(editor->input->size(), (CGSize{1536, 2048}));
    ASSERT_NE(editor->inputAsset, nullptr);
    EXPECT_TRUE(landing->isAnyVCPresented);
    // Without a recorded URL the check for the deleted file would have nothing to look at, so its
    // presence is required first.
    ASSERT_TRUE(spy->copy.has_value());
    EXPECT_FALSE(FileManager::defaultManager().fileExists(spy->copy->path()));

    // The editor reports its closing; coming back also clears the flag.
    landing->didCloseBackgroundEditing();
    EXPECT_FALSE(landing->isAnyVCPresented);
    // Set again by hand, so that the pop below has something to clear and is tested apart from the
    // delegate call above.
    landing->isAnyVCPresented = true;
    navigation->popViewController(false);
    settle();
    EXPECT_FALSE(landing->isAnyVCPresented);
}

TEST_F(LandingTest, ObjectRemovalTileOpensTheEditingScreen) {
    // The editing screen draws with the brush pictures of the bundle.
    if (!UIImage::named("brush.png")) GTEST_SKIP() << "the editor's pictures are not generated";
    addLibraryPicture(64, 48, "small");
    landing->didSelectFeature(ActiveVC::Quelmoravint);
    settle();
    pickFirst(*this, presentedPicker());
    settle();
    auto editor = std::dynamic_pointer_cast<EditingViewController>(navigation->topViewController());
    ASSERT_NE(editor, nullptr);
    // Compares the delegate as the same interface pointer, proving that the landing screen will
    // hear of the closing.
    EXPECT_EQ(editor->editingVCDelegate.lock(), std::static_pointer_cast<EditingViewControllerDelegate>(landing));
    landing->didCloseEditing();
    EXPECT_FALSE(landing->isAnyVCPresented);
}

TEST_F(LandingTest, AResultWithoutPictureShowsTheDarkAlertAndDropsTheHUD) {
    // A picker is put on screen by hand, so the landing screen has something to dismiss before its
    // alert can take the place.
    auto picker = std::make_shared<UIImagePickerController>();
    landing->present(picker, false);
    settle();
    UIImagePickerControllerInfo info;
    // The result names a media type but carries no image, which is the case under test.
    info.mediaType = "public.image";
    landing->imagePickerController(*picker, info);
    settle();
    EXPECT_FALSE(ProgressHUD::isVisible());
    EXPECT_FALSE(landing->isAnyVCPresented);
    auto alert = presentedAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->alertTitle(), "The selected image could not be opened.");
    EXPECT_EQ(alert->message(), "It may be damaged or use a file format that Brellum doesn\u2019t recognise.");
    EXPECT_EQ(alert->overrideUserInterfaceStyle(), UIUserInterfaceStyle::dark);
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_EQ(alert->actions()[0]->title(), "Ok");
}

TEST_F(LandingTest, APictureThatCannotBePreparedNeverReachesTheChangeBackgroundEditor) {
    // No tile is tapped here, so the editor to open is chosen directly.
    landing->activeVC = ActiveVC::ChangeBackground;
    UIImagePickerControllerInfo info;
    info.originalImage = UIImage::create(CGImage::create(0, 0, {}));  // no pixels to redraw
    // Put up by hand because openEditor is called without a pick; its disappearance can then be
    // checked.
    ProgressHUD::show("Please wait...");
    landing->openEditor(info);
    settle();
    EXPECT_FALSE(ProgressHUD::isVisible());
    EXPECT_FALSE(landing->isAnyVCPresented);
    EXPECT_EQ(navigation->topViewController(), landing);
    auto alert = presentedAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->alertTitle(), "The selected image could not be opened.");
}

TEST_F(LandingTest, APictureArrivingWhileAnEditorOpensIsDroppedWithoutLeavingTheHUD) {
    landing->isAnyVCPresented = true;
    UIImagePickerControllerInfo info;
    info.originalImage = solidImage(20, 20);
    ProgressHUD::show("Please wait...");
    landing->openEditor(info);
    // Checked without settle(): the HUD must be gone by the time openEditor returns, as no editor
    // follows that could remove it.
    EXPECT_FALSE(ProgressHUD::isVisible());
    EXPECT_EQ(navigation->topViewController(), landing);
}

TEST_F(LandingTest, OnlyThePickersOwnCopiesAreDeleted) {
    const auto& files = FileManager::defaultManager();
    const std::string inside = UIImagePickerController::temporaryDirectory().path();
    files.createDirectory(inside, true);
    const std::string outside = files.homeDirectory() + "/keep.png";
    std::ofstream(outside) << "x";
    std::ofstream(inside + "/copy.png") << "x";
    // The link lies in the picker's folder but its target does not, so the place of the name alone
    // must not decide.
    std::filesystem::create_symlink(outside, inside + "/link.png");

    EXPECT_TRUE(NewLandingViewController::isPickerTemporaryFile(URL::fileURL(inside + "/copy.png")));
    EXPECT_FALSE(NewLandingViewController::isPickerTemporaryFile(URL::fileURL(outside)));
    // The text begins with the picker's folder, yet the two steps up lead out of it; a plain
    // prefix comparison would accept it.
    EXPECT_FALSE(NewLandingViewController::isPickerTemporaryFile(URL::fileURL(inside + "/../../keep.png")));
    EXPECT_FALSE(NewLandingViewController::isPickerTemporaryFile(URL::fileURL(inside + "/link.png")));
    // The folder itself is no copy and must be refused, or the clean-up could be aimed at the
    // whole directory.
    EXPECT_FALSE(NewLandingViewController::isPickerTemporaryFile(URL::fileURL(inside)));

    UIImagePickerControllerInfo info;
    info.originalImage = solidImage(20, 20);
    info.imageURL = URL::fileURL(outside);
    landing->isAnyVCPresented = true;  // nothing opens; only the clean-up is looked at
    landing->openEditor(info);
    EXPECT_TRUE(files.fileExists(outside));
}

TEST_F(LandingTest, DoubleExposureGetsItsMaskAndTheDemoOverlay) {
    addLibraryPersonPhoto(600, 375, "person");
    landing->didSelectFeature(ActiveVC::doubleExposure);
    settle();
    pickFirst(*this, presentedPicker());
    // Polls for an editor or an alert instead of a fixed number of turns, because this opening has
    // to produce a mask first.
    ASSERT_TRUE(pumpRunLoopUntil([&] { return openingEnded(); }, 60));
    auto editor = pushedStandIn();
    ASSERT_TRUE(editor);
    ASSERT_NE(editor->projectMask, nullptr);
    // The mask matches the prepared picture, not the 600 by 375 original: 375 * 2048 / 600 = 1280.
    EXPECT_EQ(editor->projectMask->size(), (CGSize{2048, 1280}));
    ASSERT_NE(editor->projectOverlay, nullptr);
    EXPECT_EQ(editor->projectOverlay->size(), UIImage::named("doubleExpo_demo.jpg")->size());
}

TEST_F(LandingTest, PortraitOpeningLeavesTheCutOutAndInvertedMaskAtThePictureSize) {
    // The shared object outlives a single test, so both images are cleared first; whatever is
    // found afterwards comes from this opening.
    HumanSeperated::shared().humanSeperatedImage = nullptr;
    HumanSeperated::shared().maskImage = nullptr;
    addLibraryPersonPhoto(600, 375, "person");
    landing->didSelectFeature(ActiveVC::Portrait);
    settle();
    pickFirst(*this, presentedPicker());
    ASSERT_TRUE(pumpRunLoopUntil([&] { return openingEnded(); }, 60));
    ASSERT_TRUE(pushedStandIn());
    ASSERT_NE(HumanSeperated::shared().humanSeperatedImage, nullptr);
    EXPECT_EQ(HumanSeperated::shared().humanSeperatedImage->size(), (CGSize{2048, 1280}));
    ASSERT_NE(HumanSeperated::shared().maskImage, nullptr);
    EXPECT_EQ(HumanSeperated::shared().maskImage->size(), (CGSize{2048, 1280}));
    EXPECT_EQ(pushedStandIn()->portraitVCDelegate.lock(), std::static_pointer_cast<PortraitVCDelegate>(landing));
}

// The cut-out waits for the foreground before it uses the GPU; picked while the application is
// in the background, it waits for the next activation instead of blocking the main thread.
TEST_F(LandingTest, APortraitPickedInTheBackgroundOpensOnTheNextActivation) {
    HumanSeperated::shared().humanSeperatedImage = nullptr;
    addLibraryPersonPhoto(600, 375, "person");
    landing->didSelectFeature(ActiveVC::Portrait);
    // The picker is on screen before the application leaves the foreground, so it is the pick
    // alone that happens in the background.
    settle();
    auto application = UIApplication::shared();
    application->becomeActive();
    application->enterBackground();
    pickFirst(*this, presentedPicker());
    settle();
    // Even after settling, nothing has been opened or cut out, and the HUD stays to show that the
    // picture is still waiting.
    EXPECT_EQ(navigation->topViewController(), landing);
    EXPECT_EQ(HumanSeperated::shared().humanSeperatedImage, nullptr);
    EXPECT_TRUE(ProgressHUD::isVisible());
    // Coming back is the sole trigger given here; the picture is not picked again.
    application->enterForeground();
    ASSERT_TRUE(pumpRunLoopUntil([&] { return openingEnded(); }, 60));
    ASSERT_TRUE(pushedStandIn());
    ASSERT_NE(HumanSeperated::shared().humanSeperatedImage, nullptr);
    EXPECT_EQ(HumanSeperated::shared().humanSeperatedImage->size(), (CGSize{2048, 1280}));
}

TEST_F(LandingTest, SettingsCoverTheStackWithoutABar) {
    landing->settingsButtonPressed(nullptr);
    settle();
    // The settings are presented by the navigation controller and not by the landing screen, in a
    // navigation controller of their own.
    auto wrapper = std::dynamic_pointer_cast<UINavigationController>(navigation->presentedViewController());
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->modalPresentationStyle(), UIModalPresentationStyle::overFullScreen);
    EXPECT_TRUE(wrapper->isNavigationBarHidden());
    EXPECT_NE(std::dynamic_pointer_cast<SettingsViewController>(wrapper->topViewController()), nullptr);
}

TEST_F(LandingTest, OnlyASuccessfulConfigurationFetchRebuildsTheTiles) {
    auto tiles = landing->newLandingCV.lock();
    // Emptied by hand so that a rebuild can be seen: a failed fetch leaves the list empty, a
    // successful one fills it with six tiles.
    tiles->cellViewModels.clear();
    landing->updateForRemoteConfig(false, nullptr);
    EXPECT_TRUE(tiles->cellViewModels.empty());
    landing->updateForRemoteConfig(true, nullptr);
    EXPECT_EQ(tiles->cellViewModels.size(), 6u);
}
