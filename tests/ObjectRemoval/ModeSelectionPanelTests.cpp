// The basic/advanced switch: stored choice, the delegate's grant, and the download bar.

#include <gtest/gtest.h>

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/QuartzCore/CALayer.h"
#include "Src/ObjectRemoval/ModeSelectionPanel.h"
#include "Src/ObjectRemoval/ModelPanelBtn.h"

#include <optional>
#include <vector>

namespace {

// Answers every request from a script: granted for basic, the scripted answer for advanced.
class ScriptedDelegate : public ModeSelectionPanelDelegate {
public:
    // The answer given to requests for advanced mode; a test sets it to false to play a refusal.
    bool grantAdvanced = true;
    std::vector<bool> requests;
    // Completes before returning, so the panel has already acted on the answer when its own call
    // comes back and no run loop turn is needed.
    void modeSelected(bool advanced, std::function<void(bool)> completion) override {
        requests.push_back(advanced);
        completion(advanced ? grantAdvanced : true);
    }
};

class ModeSelectionPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With the manual clock, time passes when a test calls advance, so the bar's widths do not
        // depend on how fast the machine runs.
        RunLoop::main().useManualClock(true);
        // The standard defaults outlive a fixture; a choice left there by an earlier case would
        // otherwise be restored in the next.
        defaults()->removeObject(ModeSelectionPanel::kDefaultInpaintingModeKey);
        panel = ModeSelectionPanel::loadFromNib();
        delegate = std::make_shared<ScriptedDelegate>();
        panel->delegate = delegate;
    }
    static std::shared_ptr<UserDefaults> defaults() { return UserDefaults::standard(); }
    std::optional<std::string> stored() { return defaults()->stringForKey(ModeSelectionPanel::kDefaultInpaintingModeKey); }
    // The lock is not checked, so the panel must still be alive and holding the button.
    CGFloat border(const std::weak_ptr<ModelPanelBtn>& button) { return button.lock()->layer()->borderWidth(); }

    std::shared_ptr<ModeSelectionPanel> panel;
    std::shared_ptr<ScriptedDelegate> delegate;
};

TEST_F(ModeSelectionPanelTest, RestoresTheStoredChoice) {
    // The stored value before the restore, the delegate's answer, the requests expected in order,
    // then the value and mark left behind.
    struct Case {
        std::optional<std::string> stored;
        bool grantAdvanced;
        std::vector<bool> requests;
        std::string storedAfter;
        bool advancedMarked;
    };
    const std::vector<Case> cases = {
        {std::nullopt, true, {false}, "Basic", false},
        {std::string("Basic"), true, {false}, "Basic", false},
        {std::string("Advance"), true, {true}, "Advance", true},
        {std::string("Whatever"), true, {true}, "Advance", true},
        // Refused: falls back to basic, which is granted and marked.
        {std::string("Advance"), false, {true, false}, "Basic", false},
    };
    for (const auto& c : cases) {
        // Runs again for each row to get a fresh panel and an empty request list; otherwise
        // requests would pile up across rows.
        SetUp();
        if (c.stored) defaults()->set(*c.stored, ModeSelectionPanel::kDefaultInpaintingModeKey);
        delegate->grantAdvanced = c.grantAdvanced;
        panel->restoreSavedMode();
        EXPECT_EQ(delegate->requests, c.requests) << c.stored.value_or("<none>");
        // A missing value compares unequal to any string, so this also proves that something was
        // stored.
        EXPECT_EQ(stored(), c.storedAfter);
        EXPECT_EQ(border(panel->advanceBtn), c.advancedMarked ? 1 : 0);
        EXPECT_EQ(border(panel->basicBtn), c.advancedMarked ? 0 : 1);
    }
}

TEST_F(ModeSelectionPanelTest, BasicTapKeepsTheStoredAdvanceAndNoDelegateIsANoOp) {
    defaults()->set("Advance", ModeSelectionPanel::kDefaultInpaintingModeKey);
    panel->selectBasicMode();
    EXPECT_EQ(stored(), "Advance");
    EXPECT_EQ(border(panel->basicBtn), 1);

    // With no delegate to grant it, advanced mode is not marked. The request count stays at the
    // one made by the basic tap.
    panel->delegate.reset();
    panel->selectAdvanceMode();
    EXPECT_EQ(border(panel->advanceBtn), 0);
    EXPECT_EQ(delegate->requests.size(), 1u);
}

TEST_F(ModeSelectionPanelTest, DownloadBarStartsAtATenthNeverShrinksAndClears) {
    auto button = panel->advanceBtn.lock();
    const CGFloat width = button->bounds().size.width;
    ASSERT_TRUE(button->progressLayer);
    panel->startDownloadProgress();
    EXPECT_EQ(button->progressLayer->frame().size.width, 0);
    EXPECT_EQ(button->progressLayer->frame().size.height, button->bounds().size.height);
    // The share is 0.1 + 0.9 * fraction, so 0.5 gives 0.55. Then 0.3 would give 0.37 but the bar
    // stays at 0.55, and 2.0 is held at the full width.
    const std::vector<std::pair<double, double>> steps = {{0, 0.1}, {0.5, 0.55}, {0.3, 0.55}, {1.0, 1.0}, {2.0, 1.0}};
    for (const auto& [fraction, share] : steps) {
        panel->updateDownloadProgress(fraction);
        RunLoop::main().advance(0.2);
        EXPECT_NEAR(button->progressLayer->frame().size.width, width * share, 1e-9) << fraction;
    }
    panel->finishDownloadProgress();
    EXPECT_EQ(button->progressLayer->frame().size.width, 0);
    // The clock does not move between these two calls: clearing must bring the width to 0 at once,
    // even just after an update.
    panel->updateDownloadProgress(0.5);
    panel->clearDownloadProgress();
    EXPECT_EQ(button->progressLayer->frame().size.width, 0);
}

// Without a nib there is no progress layer, so the three progress calls must cope with a null one.
TEST(ModelPanelBtn, ButtonMadeInCodeHasNoBarAndIgnoresProgress) {
    auto button = std::make_shared<ModelPanelBtn>(CGRect{{0, 0}, {100, 30}});
    button->startProgress();
    button->setProgress(0.5);
    button->clearProgress();
    EXPECT_EQ(button->progressLayer, nullptr);
}

}  // namespace
