/*
 * Checks the export sheet from its command numbers to the choice it reports. The fixture presents
 * a sheet over the editor from ExportTest and connects it to a delegate that records what it
 * hears. Tests then tap buttons by title and step the run loop's clock by hand, so that the
 * moments before and after the fade can be told apart.
 */
#include "ExportTestSupport.h"

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/QuartzCore/CALayer.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIView.h"
#include "Src/Landing/ExportViewController.h"

namespace {

// The values -1 and 4 lie just outside the range 0 to 3 and must give no command. For the valid
// ones the cast back has to return the same number, which pins the numbering in both directions.
TEST(ExportCommandTest, RawValuesMakeTheirCaseAndNothingElse) {
    const struct {
        int raw;
        std::optional<ExportCommand> command;
    } cases[] = {{-1, std::nullopt},         {0, ExportCommand::save},  {1, ExportCommand::modify},
                 {2, ExportCommand::share}, {3, ExportCommand::none}, {4, std::nullopt}};
    for (const auto& c : cases) {
        EXPECT_EQ(exportCommandFromRawValue(c.raw), c.command) << c.raw;
        if (c.command) EXPECT_EQ(static_cast<int>(*c.command), c.raw);
    }
}

// Keeps the choices in order of arrival, so a second report would show up as a second entry.
class CountingExportDelegate : public ExportViewControllerDelegate {
public:
    void didSelectSaveAsCopy() override { choices.push_back("save"); }
    void didSelectModifyOriginal() override { choices.push_back("modify"); }
    void didSelectShare() override { choices.push_back("share"); }
    std::vector<std::string> choices;
};

class ExportViewControllerTest : public ExportTest {
protected:
    // Presents without animation and then lets one second pass, so the sheet's own fade-in is over
    // when the caller gets it.
    std::shared_ptr<ExportViewController> presentSheet() {
        auto sheet = std::make_shared<ExportViewController>();
        sheet->exportDelegate = delegate;
        sheet->setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
        editor->present(sheet, false);
        RunLoop::main().advance(1);
        return sheet;
    }

    static std::shared_ptr<UIButton> button(ExportViewController& sheet, const std::string& title) {
        return panelButton(sheet.exportView, title);
    }

    // The fixture holds the delegate for the whole test, and the rows of a table test share it.
    std::shared_ptr<CountingExportDelegate> delegate = std::make_shared<CountingExportDelegate>();
};

TEST_F(ExportViewControllerTest, ContentFadesInAndThePanelHasRoundedTopCorners) {
    auto sheet = presentSheet();
    auto container = sheet->exportContainerView.lock();
    auto panel = sheet->exportView.lock();
    ASSERT_TRUE(container && panel);
    EXPECT_EQ(container->alpha(), 1);
    EXPECT_EQ(panel->layer()->cornerRadius(), 27);
    // The smallest y is the top edge in UIKit, so these two flags stand for the top left and top
    // right corners.
    EXPECT_EQ(panel->layer()->maskedCorners(), kCALayerMinXMinYCorner | kCALayerMaxXMinYCorner);
    EXPECT_TRUE(panel->layer()->masksToBounds());
}

// Each choice fades the content out for 0.3 s, then the sheet goes at once, then the
// delegate hears it once; cancel, and every button without a delegate, report nothing.
TEST_F(ExportViewControllerTest, TheChoiceIsReportedOnceAfterTheFadeAndTheDismissal) {
    const struct {
        const char* title;
        const char* choice;
        bool withDelegate;
    } cases[] = {{"Save as copy", "save", true},  {"Modify original", "modify", true}, {"Share", "share", true},
                 {"Cancel", nullptr, true},       {"Save as copy", nullptr, false},   {"Share", nullptr, false}};
    for (const auto& c : cases) {
        // Drops the choice of the previous row, which would otherwise be counted again here.
        delegate->choices.clear();
        auto sheet = presentSheet();
        // Taken away after presenting, so the sheet is complete and lacks nothing but its listener
        // when the button is tapped.
        if (!c.withDelegate) sheet->exportDelegate.reset();
        auto tapped = button(*sheet, c.title);
        ASSERT_TRUE(tapped) << c.title;
        tapped->sendActions(UIControlEventTouchUpInside);

        // The two steps enclose the end of the 0.3 s fade: at 0.29 s the sheet must still be
        // there, at 0.31 s it must be gone and the choice reported.
        RunLoop::main().advance(0.29);
        EXPECT_EQ(editor->presentedViewController(), sheet) << c.title << ": still fading";
        EXPECT_TRUE(delegate->choices.empty());
        RunLoop::main().advance(0.02);
        EXPECT_FALSE(editor->presentedViewController()) << c.title << ": gone without its own animation";
        EXPECT_EQ(delegate->choices, c.choice ? std::vector<std::string>{c.choice} : std::vector<std::string>{})
            << c.title;
        // A further second gives a late duplicate report time to arrive before the count is
        // checked.
        RunLoop::main().advance(1);
        EXPECT_EQ(delegate->choices.size(), c.choice ? 1u : 0u) << c.title;
    }
}

}  // namespace
