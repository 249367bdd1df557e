// The clone bar's and the mirror chooser's pictures and the taps they report.

#include <gtest/gtest.h>

#include "EditorPictureMatch.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIImage.h"
#include "Src/ObjectRemoval/CloneBar.h"
#include "Src/ObjectRemoval/MirroView.h"

#include <map>
#include <string>
#include <vector>

namespace {

bool shows(const std::weak_ptr<UIButton>& button, const std::string& name) { return showsPicture(button, name); }

// One list serves both delegate interfaces, so the tests compare the exact order of reports as
// well as their number.
struct Recorder : CloneBarDelegate, MirrorDelegate {
    std::vector<std::string> calls;
    void didTapBack() override { calls.push_back("back"); }
    void didTapMirroring() override { calls.push_back("mirroring"); }
    void didTapBrush() override { calls.push_back("brush"); }
    void didTapRestore() override { calls.push_back("restore"); }
    void didSelectNone() override { calls.push_back("none"); }
    void didSelectHorizontal() override { calls.push_back("horizontal"); }
    void didSelectVertical() override { calls.push_back("vertical"); }
    void didSelectDiagonal() override { calls.push_back("diagonal"); }
};

TEST(CloneBar, EachButtonReportsAndShowsItsSelection) {
    auto bar = CloneBar::make({{0, 0}, {390, 90}});
    auto recorder = std::make_shared<Recorder>();
    bar->cloneBarDelegate = recorder;
    EXPECT_EQ(bar->layer()->cornerRadius(), 8);
    // The corner radius rounds only the bar's own background; clipping is needed for the contents
    // to follow the rounded corners.
    EXPECT_TRUE(bar->clipsToBounds());

    // This press goes through the control event, so it also proves that the button is connected to
    // its handler. The presses below call the handlers directly.
    bar->mirroringBtn.lock()->sendActions(UIControlEventTouchUpInside);
    EXPECT_TRUE(shows(bar->mirroringBtn, "Mirroring Selected"));
    // Selecting one button has to unselect the previous one, which is why the mirroring picture is
    // checked again afterwards.
    bar->restoreBtnPressed();
    EXPECT_TRUE(shows(bar->restoreBtn, "RestoreBG Selected"));
    EXPECT_TRUE(shows(bar->mirroringBtn, "Mirroring"));
    bar->brushBtnPressed();
    EXPECT_TRUE(shows(bar->brushBtn, "Brush Selected"));
    // Selecting the brush from code reports to the delegate just like a press, so "brush" appears
    // twice in the recorded calls.
    bar->selectBrush();
    EXPECT_TRUE(shows(bar->brushBtn, "Brush Selected"));
    // Back never shows a selected picture of its own. It returns the other three buttons to their
    // plain pictures.
    bar->backBtnPressed();
    EXPECT_TRUE(shows(bar->backBtn, "BackBG"));
    EXPECT_TRUE(shows(bar->mirroringBtn, "Mirroring"));
    EXPECT_TRUE(shows(bar->brushBtn, "Brush"));
    EXPECT_TRUE(shows(bar->restoreBtn, "RestoreBG"));
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"mirroring", "restore", "brush", "brush", "back"}));
}

TEST(CloneBar, WithoutDelegateThePicturesStillChange) {
    auto bar = CloneBar::make({{0, 0}, {390, 90}});
    // No delegate is set here, so the picture change must not depend on having someone to report
    // to.
    bar->restoreBtnPressed();
    EXPECT_TRUE(shows(bar->restoreBtn, "RestoreBG Selected"));
}

TEST(MirroView, SelectionMarksExactlyTheButtonOfTheFlips) {
    struct Case {
        bool vertical, horizontal;
        std::string selected;
    };
    const std::vector<Case> cases = {{false, false, "NoneSelected"},
                                     {true, false, "VerticalSelected"},
                                     {false, true, "HorizontalSelected"},
                                     {true, true, "DiagonalSelected"}};
    for (const auto& c : cases) {
        // A new chooser for each case keeps a selection made by the previous case from hiding a
        // mistake.
        auto chooser = MirroView::make({{0, 0}, {390, 70}});
        chooser->showSelection(c.vertical, c.horizontal);
        // Each entry is keyed by the button's selected picture and holds the button with its plain
        // picture, so a case can name the one expected to stand out.
        const std::map<std::string, std::pair<std::weak_ptr<UIButton>, std::string>> buttons = {
            {"NoneSelected", {chooser->noneBtn, "NoneBG"}},
            {"VerticalSelected", {chooser->verticalBtn, "VerticalBG"}},
            {"HorizontalSelected", {chooser->horizontalBtn, "HorizontalBG"}},
            {"DiagonalSelected", {chooser->diagonalBtn, "DiagonalBG"}}};
        // All four buttons are checked in every case. With both flips set, only the diagonal
        // button is marked, while the vertical and horizontal ones must show their plain pictures.
        for (const auto& [selected, entry] : buttons)
            EXPECT_TRUE(shows(entry.first, selected == c.selected ? selected : entry.second)) << c.selected << " / " << selected;
    }
}

TEST(MirroView, ChoicesReportWithoutChangingPictures) {
    auto chooser = MirroView::make({{0, 0}, {390, 70}});
    auto recorder = std::make_shared<Recorder>();
    chooser->mirrorDelegate = recorder;
    // The buttons are pressed in a fixed order through their control events, so two swapped
    // connections would show up as swapped words in the recorded calls.
    for (const auto& button : {chooser->noneBtn, chooser->horizontalBtn, chooser->verticalBtn, chooser->diagonalBtn})
        button.lock()->sendActions(UIControlEventTouchUpInside);
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"none", "horizontal", "vertical", "diagonal"}));
    // The press on this button was reported but left its picture plain; marking the choice is left
    // to showSelection.
    EXPECT_TRUE(shows(chooser->noneBtn, "NoneBG"));
}

}  // namespace
