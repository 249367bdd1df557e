/*
 * Presents alerts and the save confirmation on a bare view controller in the key window, then
 * checks texts, buttons and effects. Each step follows the same path: AlertManager presents, the
 * run loop is advanced so the presentation settles, and a helper taps a button by its title. Time
 * moves only through advance(), so the fade timings can be checked at chosen instants. The log
 * lines compared in the confirmation test come from the shared ShellTest fixture.
 */
#include "ShellTestSupport.h"

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/UIKit/UIAlertController.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Src/Shell/AlertManager.h"
#include "Src/Shell/SaveSuccessView.h"

namespace {

class AlertTest : public ShellTest {
protected:
    void SetUp() override {
        // The base set-up has to run first, since the window is attached to the state it prepares.
        ShellTest::SetUp();
        showInKeyWindow(screen);
    }
    std::shared_ptr<UIAlertController> alert() {
        // Yields null both when nothing is presented and when the presented controller is of
        // another type, so tests check it before using it.
        return std::dynamic_pointer_cast<UIAlertController>(screen->presentedViewController());
    }
    void tap(const std::string& title) {
        // A failed ASSERT in a helper leaves only the helper. The calling test carries on, with
        // the failure recorded.
        ASSERT_TRUE(alert()->tapAction(title));
        // Gives the dismissal time to complete, so the next alert can be presented on the same
        // screen.
        RunLoop::main().advance(1);
    }
    std::vector<std::pair<std::string, UIAlertActionStyle>> buttons() {
        std::vector<std::pair<std::string, UIAlertActionStyle>> result;
        // An action without a title is listed with an empty one, so it still counts in the
        // comparison.
        for (auto& action : alert()->actions()) result.emplace_back(action->title().value_or(""), action->style());
        return result;
    }
    std::shared_ptr<UIViewController> screen = std::make_shared<UIViewController>();
};

using Buttons = std::vector<std::pair<std::string, UIAlertActionStyle>>;
const auto kCancel = UIAlertActionStyle::cancel;
const auto kDefault = UIAlertActionStyle::defaultStyle;

TEST_F(AlertTest, AlertsShowTheirTextsAndButtons) {
    struct Case {
        std::function<void(UIViewController&)> show;
        std::string title, message;
        Buttons buttons;
    };
    const std::string permission =
        "We don't have permission to modify your photos. Go to settings and turn on access to your photos";
    // Button order matters, because the vectors are compared element by element. The discard alert
    // is the exception in style: its Cancel is a default button, not a cancel one.
    const std::vector<Case> cases{
        {[](UIViewController& p) { AlertManager::showNoFaceDetectedAlert(p); }, "No face detected !!",
         "Please choose an image with visible face", {{"OK", kCancel}}},
        {[](UIViewController& p) { AlertManager::showNotEnoughStorageAlert(p); }, "Not enough storage",
         "You can manage your storage in settings.", {{"Cancel", kCancel}, {"Settings", kDefault}}},
        {[](UIViewController& p) { AlertManager::showAlert(p, "Asset Deleted!", "Gone."); }, "Asset Deleted!", "Gone.",
         {{"OK", kCancel}}},
        {[](UIViewController& p) { AlertManager::showInfoAlert(p, "Info", "Note"); }, "Info", "Note", {{"OK", kCancel}}},
        {[](UIViewController& p) { AlertManager::showSettingsAlert(p, "T", "M"); }, "T", "M",
         {{"Cancel", kCancel}, {"Settings", kDefault}}},
        {[](UIViewController& p) { AlertManager::showPhotoPermissionDeniedAlert(p); }, "Permission Denied!", permission,
         {{"Cancel", kCancel}, {"Settings", kDefault}}},
        {[](UIViewController& p) { AlertManager::showDiscardEditsAlert(p, [](bool) {}); }, "Discard edits?",
         "If you go back now, your image edits will be discarded.", {{"Cancel", kDefault}, {"Discard", kDefault}}},
    };
    for (const auto& c : cases) {
        c.show(*screen);
        RunLoop::main().advance(1);
        ASSERT_NE(alert(), nullptr) << c.title;
        EXPECT_EQ(alert()->preferredStyle(), UIAlertControllerStyle::alert);
        EXPECT_EQ(alert()->alertTitle(), std::optional<std::string>(c.title));
        EXPECT_EQ(alert()->message(), std::optional<std::string>(c.message));
        EXPECT_EQ(buttons(), c.buttons) << c.title;
        // The first button is OK or Cancel in all the cases, so the alert closes without taking up
        // its offer. That is why no URL may have been opened after the loop.
        tap(c.buttons.front().first);
        EXPECT_EQ(screen->presentedViewController(), nullptr);
    }
    EXPECT_TRUE(UIApplication::shared()->openedURLs().empty());
}

TEST_F(AlertTest, ButtonsRunTheirActions) {
    std::vector<bool> discards;
    // The two taps go in this order, so the recorded answers have to read false, then true.
    for (const char* button : {"Cancel", "Discard"}) {
        AlertManager::showDiscardEditsAlert(*screen, [&](bool discard) { discards.push_back(discard); });
        RunLoop::main().advance(1);
        tap(button);
    }
    EXPECT_EQ(discards, (std::vector<bool>{false, true}));

    int oks = 0;
    AlertManager::showAlert(*screen, "T", "M", [&] { ++oks; });
    RunLoop::main().advance(1);
    tap("OK");
    // Shown without a handler, the alert must still close on OK. The count stays at 1 because the
    // earlier handler belongs to the first alert alone.
    AlertManager::showAlert(*screen, "T", "M");
    RunLoop::main().advance(1);
    tap("OK");
    EXPECT_EQ(oks, 1);

    AlertManager::showNotEnoughStorageAlert(*screen);
    RunLoop::main().advance(1);
    tap("Settings");
    // ASSERT instead of EXPECT, because the next line reads element 0 and must not run on an empty
    // list.
    ASSERT_EQ(UIApplication::shared()->openedURLs().size(), 1u);
    EXPECT_EQ(UIApplication::shared()->openedURLs()[0].absoluteString(), UIApplicationOpenSettingsURLString);
}

TEST_F(AlertTest, SaveConfirmationFadesInRestsAndFadesOut) {
    auto host = screen->view();
    int completions = 0;
    // The completion checks the host itself, which proves that touches are enabled again before
    // the caller is told and not merely some time later.
    AlertManager::showSaveSuccess(host, [&] {
        ++completions;
        EXPECT_TRUE(host->isUserInteractionEnabled());
    });
    // The card was added last, so it is the topmost subview of the host.
    auto card = std::dynamic_pointer_cast<SaveSuccessView>(host->subviews().back());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->bounds().size.width, 146);
    EXPECT_EQ(card->bounds().size.height, 96);
    EXPECT_EQ(card->view->layer()->cornerRadius(), 13);
    EXPECT_EQ(card->modifyLabel.lock()->text(), "Saved Successfully");
    // 45 frames correspond to the suffixes 00 to 44 in the log lines checked below.
    EXPECT_EQ(card->doneImageView.lock()->animationImages.size(), 45u);
    EXPECT_TRUE(card->doneImageView.lock()->isAnimating());
    EXPECT_FALSE(host->isUserInteractionEnabled());
    EXPECT_EQ(lines.front(), "CheckImage:: DoneAnimation__00");
    EXPECT_EQ(lines.back(), "CheckImage:: DoneAnimation__44");

    // At 1.7 s the card is still in place and the completion has not run. A further 0.15 s brings
    // the clock to 1.85 s, by which time the card is gone and the completion has run exactly once.
    RunLoop::main().advance(1.7);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(card->superview(), host);
    RunLoop::main().advance(0.15);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(card->superview(), nullptr);

    // Covers two variations at once: a null completion has to be tolerated, and the third argument
    // switches the label to the modify wording.
    AlertManager::showSaveSuccess(host, nullptr, true);
    auto modified = std::dynamic_pointer_cast<SaveSuccessView>(host->subviews().back());
    EXPECT_EQ(modified->modifyLabel.lock()->text(), "Modify Successful");
    // Two seconds exceed the 1.85 s within which the first card finished, so the host must accept
    // touches again.
    RunLoop::main().advance(2);
    EXPECT_TRUE(host->isUserInteractionEnabled());
}

}  // namespace
