/*
 * Presents alerts and a share sheet over a root controller in a test window, then presses their
 * buttons by title, by index or by real touch events. Handlers append to a shared list of answers,
 * so a test sees which ran and when. Closing takes time on the main run loop, so the clock must be
 * moved on before answers are read. The feedback test at the end needs no window and reads a
 * recorded list instead.
 */
#include "ControllerTestSupport.h"

#include "Platform/Foundation/URL.h"
#include "Platform/UIKit/UIActivityViewController.h"
#include "Platform/UIKit/UIAlertController.h"
#include "Platform/UIKit/UIBarButtonItem.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UIEvent.h"
#include "Platform/UIKit/UIImpactFeedbackGenerator.h"
#include "Platform/UIKit/UIPopoverPresentationController.h"
#include "Platform/UIKit/UITouch.h"
#include "Platform/UIKit/UITraitCollection.h"
#include "Platform/UIKit/UIView.h"

namespace {

class Alerts : public ControllerTest {
protected:
    // The base class is set up first, and the root must be showing before a test can present from
    // it. Each handler captures the fixture and writes its title into the answers.
    void SetUp() override {
        ControllerTest::SetUp();
        root = controller("root");
        showRoot(root);
        alert = UIAlertController::make("Discard edits?", "If you go back now, your image edits will be discarded.",
                                        UIAlertControllerStyle::alert);
        alert->addAction(UIAlertAction::make("Cancel", UIAlertActionStyle::defaultStyle,
                                             [this](const auto&) { answers.push_back("Cancel"); }));
        alert->addAction(UIAlertAction::make("Discard", UIAlertActionStyle::defaultStyle,
                                             [this](const auto&) { answers.push_back("Discard"); }));
    }
    std::shared_ptr<RecordingController> root;
    std::shared_ptr<UIAlertController> alert;
    std::vector<std::string> answers;
};

TEST_F(Alerts, TappingAnActionClosesTheAlertThenRunsItsHandler) {
    struct Case {
        std::string tap;
        std::vector<std::string> answers;
    };
    // Both cases present the same alert object, so the second also shows that a closed alert can
    // be used again. The answers are cleared so that the first case does not count in the second.
    for (const Case& c : {Case{"Cancel", {"Cancel"}}, Case{"Discard", {"Discard"}}}) {
        SCOPED_TRACE(c.tap);
        answers.clear();
        root->present(alert, true);
        // Gives the animated presentation time to end before the tap.
        RunLoop::main().advance(0.3);
        EXPECT_TRUE(takeLog().empty()) << "an alert leaves its presenter on screen";
        ASSERT_TRUE(alert->tapAction(c.tap));
        EXPECT_FALSE(alert->tapAction(c.tap)) << "a second tap while it closes is ignored";
        // The tap was accepted, but the handler waits until the alert has closed.
        EXPECT_TRUE(answers.empty());
        RunLoop::main().advance(0.3);
        EXPECT_EQ(answers, c.answers);
        EXPECT_EQ(root->presentedViewController(), nullptr);
    }
}

TEST_F(Alerts, TapsThatCannotHappenAreRefused) {
    EXPECT_FALSE(alert->tapAction("Cancel")) << "not on screen";
    root->present(alert, false);
    // Index 1 is "Discard", in the order the fixture added the actions.
    alert->actions()[1]->setEnabled(false);
    EXPECT_FALSE(alert->tapAction("Discard"));
    EXPECT_FALSE(alert->tapAction("Missing"));
    // An action can also be tapped by index. The alert has two, so 7 is out of range and must be
    // refused, not read.
    EXPECT_FALSE(alert->tapAction(7));
    // Runs the loop so that a handler wrongly queued by a refused tap would show up in the
    // answers.
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(root->presentedViewController(), alert);
}

TEST_F(Alerts, TheDrawnButtonsTakeTouches) {
    root->present(alert, false);
    // Layout has to run first, since the tap point is computed from the button's bounds.
    window->layoutIfNeeded();
    // Find the button titled "Discard" on the card and tap its centre through the window.
    std::shared_ptr<UIButton> discard;
    // The first subview of the alert's view is the card, and its labels and buttons are direct
    // children of it.
    for (auto& view : alert->view()->subviews().at(0)->subviews()) {
        auto button = std::dynamic_pointer_cast<UIButton>(view);
        if (button && button->titleLabel()->text() == "Discard") discard = button;
    }
    ASSERT_NE(discard, nullptr);
    // The touch is placed in window coordinates, so the button's centre is converted from its own
    // space.
    CGPoint centre = discard->convertTo(CGPoint{discard->bounds().midX(), discard->bounds().midY()}, window.get());
    auto touch = std::make_shared<UITouch>(window, centre, RunLoop::main().now());
    UIApplication::shared()->sendEvent(UIEvent({touch}, RunLoop::main().now()));
    // The same touch object is sent twice, first as made and then as ended at the same point,
    // which makes a tap on the button.
    touch->update(centre, UITouchPhase::ended, RunLoop::main().now());
    UIApplication::shared()->sendEvent(UIEvent({touch}, RunLoop::main().now()));
    RunLoop::main().advance(0.3);
    EXPECT_EQ(answers, (std::vector<std::string>{"Discard"}));
}

TEST_F(Alerts, ALongTitleWrapsOntoFurtherLinesAboveTheMessage) {
    auto unreadable = UIAlertController::make("The selected image could not be opened.", "It may be damaged.",
                                              UIAlertControllerStyle::alert);
    unreadable->addAction(UIAlertAction::make("Ok", UIAlertActionStyle::defaultStyle, nullptr));
    root->present(unreadable, false);
    window->layoutIfNeeded();
    std::shared_ptr<UILabel> title, message;
    for (auto& view : unreadable->view()->subviews().at(0)->subviews()) {
        auto label = std::dynamic_pointer_cast<UILabel>(view);
        if (label && label->text() == "The selected image could not be opened.") title = label;
        if (label && label->text() == "It may be damaged.") message = label;
    }
    ASSERT_TRUE(title && message);
    // The whole title fits its frame (on more than one line) and the message starts below it.
    const CGSize needed = title->sizeThatFits(CGSize{title->bounds().size.width, 1e6});
    EXPECT_LE(needed.height, title->frame().size.height);
    EXPECT_GT(title->frame().size.height, 30);
    EXPECT_GE(message->frame().minY(), title->frame().maxY());
}

// Dark when the alert asks for it, or, asking nothing, when its presenter or window is dark.
TEST_F(Alerts, TheCardIsDrawnInTheStyleTheAlertResolvesTo) {
    using Style = UIUserInterfaceStyle;
    struct Case {
        Style alert, presenter, window;
        bool dark;
    };
    // The mean of the three channels runs from 0 for black to 1 for white, and 0.5 divides dark
    // from light. Alpha is read but not used.
    const auto brightness = [](const UIColorRef& colour) {
        CGFloat red = 0, green = 0, blue = 0, alpha = 0;
        colour->getRed(red, green, blue, alpha);
        return (red + green + blue) / 3;
    };
    // The last case shows the order of precedence: a light alert stays light although its window
    // is dark.
    for (const Case& c : {Case{Style::unspecified, Style::unspecified, Style::unspecified, false},
                          Case{Style::dark, Style::unspecified, Style::unspecified, true},
                          Case{Style::unspecified, Style::dark, Style::unspecified, true},
                          Case{Style::unspecified, Style::unspecified, Style::dark, true},
                          Case{Style::light, Style::unspecified, Style::dark, false}}) {
        // A failure shows three style numbers side by side, for alert, presenter and window.
        SCOPED_TRACE(std::to_string(static_cast<int>(c.alert)) + std::to_string(static_cast<int>(c.presenter)) +
                     std::to_string(static_cast<int>(c.window)));
        // Both overrides are set on every pass, including back to unspecified, so no case inherits
        // a style from the one before.
        root->setOverrideUserInterfaceStyle(c.presenter);
        window->setOverrideUserInterfaceStyle(c.window);
        auto shown = UIAlertController::make(alert->alertTitle(), alert->message(), UIAlertControllerStyle::alert);
        // The style is set before presenting, so the card is checked as first shown.
        shown->setOverrideUserInterfaceStyle(c.alert);
        shown->addAction(UIAlertAction::make("Cancel", UIAlertActionStyle::defaultStyle));
        root->present(shown, false);
        auto card = shown->view()->subviews().at(0);
        EXPECT_EQ(brightness(card->backgroundColor()) < 0.5, c.dark);
        for (auto& view : card->subviews()) {
            // Text must contrast with the card: bright on dark, dark on light.
            if (auto label = std::dynamic_pointer_cast<UILabel>(view)) EXPECT_EQ(brightness(label->textColor()) > 0.5, c.dark);
            if (auto button = std::dynamic_pointer_cast<UIButton>(view))
                EXPECT_EQ(brightness(button->backgroundColor()) < 0.5, c.dark);
        }
        // The root has to be free again before the next case presents from it.
        root->dismiss(false);
        RunLoop::main().runUntilIdle();
    }
}

TEST_F(Alerts, OnlyOneCancelActionIsAllowed) {
    auto sheet = UIAlertController::make(std::nullopt, std::nullopt, UIAlertControllerStyle::actionSheet);
    sheet->addAction(UIAlertAction::make("Cancel", UIAlertActionStyle::cancel));
    // The statement runs in a child process, so the abort does not end the test run. The text is
    // matched against what that process prints.
    EXPECT_DEATH(sheet->addAction(UIAlertAction::make("Close", UIAlertActionStyle::cancel)), "only have one action");
}

TEST_F(Alerts, ShareSheetKeepsItsItemsAndAnchorAndReportsClosing) {
    auto url = URL::fileURL("/tmp/brellum-share.png");
    auto share = std::make_shared<UIActivityViewController>(std::vector<std::any>{url});
    auto anchor = std::make_shared<UIView>(CGRect{300, 40, 44, 44});
    // The popover controller exists before the sheet is presented, and the anchor set on it now
    // must still be there afterwards.
    auto popover = share->popoverPresentationController();
    ASSERT_NE(popover, nullptr);
    popover->setBarButtonItem(std::make_shared<UIBarButtonItem>(anchor));
    bool reported = false;
    share->completionWithItemsHandler = [&](const std::optional<std::string>& activity, bool completed,
                                            const std::vector<std::any>&, const std::optional<std::string>&) {
        // Becomes true only if the handler is called with no activity chosen and nothing
        // completed, as when the sheet is simply closed.
        reported = !activity && !completed;
    };
    root->present(share, true);
    RunLoop::main().advance(0.3);
    EXPECT_EQ(share->itemDescriptions(), (std::vector<std::string>{url.absoluteString()}));
    EXPECT_EQ(share->popoverPresentationController()->barButtonItem()->customView(), anchor);
    ASSERT_TRUE(share->close());
    // The report is checked after the closing has had its time on the loop.
    RunLoop::main().advance(0.3);
    EXPECT_TRUE(reported);
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST(ImpactFeedback, ImpactsAreRecordedWithStyleAndClampedIntensity) {
    // The list of impacts is shared by all generators, so it is emptied first.
    UIImpactFeedbackGenerator::clearRecordedImpacts();
    UIImpactFeedbackGenerator heavy(UIImpactFeedbackStyle::heavy);
    heavy.prepare();
    heavy.impactOccurred();
    // An intensity of 3 is above the range and must be recorded as 1.0.
    UIImpactFeedbackGenerator(UIImpactFeedbackStyle::light).impactOccurred(3);
    const auto& impacts = UIImpactFeedbackGenerator::recordedImpacts();
    // Preparing is not an impact: three calls were made, but two entries are expected. The
    // assertion also guards the indexing below.
    ASSERT_EQ(impacts.size(), 2u);
    EXPECT_EQ(impacts[0].style, UIImpactFeedbackStyle::heavy);
    EXPECT_EQ(impacts[1].style, UIImpactFeedbackStyle::light);
    EXPECT_EQ(impacts[1].intensity, 1.0);
}

}  // namespace
