/*
 * Taps the buttons of the export sheet and checks that the editor hears of the choice only once
 * the sheet has been dismissed. The sheet comes from its storyboard and is presented over the test
 * editor, which acts as both of its delegates and records the fades and choices it is told of. The
 * run loop is advanced by hand, so the moment of the tap and the end of the dismissal can be
 * looked at separately.
 */
#include "ExportTestSupport.h"

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/QuartzCore/CALayer.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIStoryboard.h"
#include "Platform/UIKit/UIView.h"

namespace {

class ExportSheetTest : public ExportTest {
protected:
    // Both delegates are set before the sheet is presented, since a tap needs them; the second of
    // run loop time lets the animated presentation finish.
    std::shared_ptr<BackEraseExportViewController> presentSheet() {
        auto sheet = UIStoryboard::make("BackEraserExport")
                         ->instantiateViewController<BackEraseExportViewController>("BackEraseExportViewController");
        sheet->dimBackgrounddelegate = std::static_pointer_cast<DimBackgroundProtocol>(editor);
        sheet->exportDelegate = std::static_pointer_cast<BackEraseExportViewControllerDelegate>(editor);
        // This style leaves the editor in view beneath the sheet, where a dimmed background can be
        // seen.
        sheet->setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
        editor->present(sheet, true);
        RunLoop::main().advance(1);
        return sheet;
    }

    static std::shared_ptr<UIButton> button(BackEraseExportViewController& sheet, const std::string& title) {
        return panelButton(sheet.exportView, title);
    }
};

TEST_F(ExportSheetTest, EachButtonReachesTheEditorOnlyAfterTheSheetHasGone) {
    // A null choice marks the button after which the editor must be told nothing.
    const struct {
        const char* title;
        const char* choice;
    } cases[] = {{"Save as Copy", "save"}, {"Modify Original", "modify"}, {"Share", "share"}, {"Cancel", nullptr}};
    for (const auto& entry : cases) {
        // One editor serves all the rounds, so its records are emptied before each.
        editor->choices.clear();
        editor->dimHidden.clear();
        auto sheet = presentSheet();
        ASSERT_EQ(editor->presentedViewController(), sheet);
        auto tapped = button(*sheet, entry.title);
        ASSERT_TRUE(tapped) << entry.title;

        tapped->sendActions(UIControlEventTouchUpInside);
        EXPECT_EQ(editor->dimHidden.size(), 1u) << "the fade starts with the tap";
        EXPECT_TRUE(editor->choices.empty()) << "nothing before the dismissal has completed";
        bool quit = false;
        // The block runs at once when no background task is open. Share and Cancel therefore set
        // quit here, while the two saves hold it back until the editor has been told.
        UIApplication::shared()->whenBackgroundTasksEnd([&] { quit = true; });
        // The null check comes first because a std::string must not be built from a null pointer.
        const bool saves = entry.choice && std::string(entry.choice) != "share";
        EXPECT_EQ(quit, !saves) << entry.title << ": a quit waits from the tap on a save";

        RunLoop::main().advance(1);
        EXPECT_TRUE(quit) << entry.title << ": once the editor has been told";
        EXPECT_FALSE(editor->presentedViewController());
        if (entry.choice) {
            EXPECT_EQ(editor->choices, std::vector<std::string>{entry.choice});
        } else {
            EXPECT_TRUE(editor->choices.empty());
        }
        // The test's own references to the sheet and its button are dropped first; if the sheet is
        // still alive after that, something else is holding it.
        std::weak_ptr<BackEraseExportViewController> released = sheet;
        sheet.reset();
        tapped.reset();
        EXPECT_TRUE(released.expired()) << "the dismissed sheet lets go of the editor";
    }
}

TEST_F(ExportSheetTest, ThePanelHasRoundedTopCornersAndAGoneDelegateOnlyClosesTheSheet) {
    auto sheet = presentSheet();
    auto panel = sheet->exportView.lock();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->layer()->cornerRadius(), BackEraseExportViewController::kPanelCornerRadius);
    // The y axis points down in UIKit, so the two MinY corners are the top ones.
    EXPECT_EQ(panel->layer()->maskedCorners(), kCALayerMinXMinYCorner | kCALayerMaxXMinYCorner);
    EXPECT_TRUE(panel->layer()->masksToBounds());
    ASSERT_TRUE(sheet->exportContainerView.lock());

    // Only the export delegate goes. The dim delegate stays, so the fade is still reported once.
    sheet->exportDelegate.reset();
    button(*sheet, "Save as Copy")->sendActions(UIControlEventTouchUpInside);
    RunLoop::main().advance(1);
    EXPECT_FALSE(editor->presentedViewController());
    EXPECT_TRUE(editor->choices.empty());
    EXPECT_EQ(editor->dimHidden.size(), 1u);
}

TEST_F(ExportSheetTest, ATapWithoutADimDelegateIsABrokenInvariant) {
    auto sheet = presentSheet();
    // This delegate, by contrast, is required even for Cancel. The death test runs the tap in a
    // child process and looks for the member's name in its error output.
    sheet->dimBackgrounddelegate.reset();
    EXPECT_DEATH(button(*sheet, "Cancel")->sendActions(UIControlEventTouchUpInside), "dimBackgrounddelegate");
}

}  // namespace
