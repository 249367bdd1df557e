/*
 * Shows two buttons for the basic and advanced modes and asks a delegate before marking either. A
 * press or a restored setting leads to selectBasicMode or selectAdvanceMode, and the delegate's
 * answer arrives in a completion that updates the marks. When the advanced mode is refused, the
 * panel asks for the basic one instead. Download progress is passed to the advanced button alone.
 */
#include "Src/ObjectRemoval/ModeSelectionPanel.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UINib.h"
#include "Src/ObjectRemoval/ModelPanelBtn.h"
#include "Src/Shell/Outlet.h"

const char* const ModeSelectionPanel::kDefaultInpaintingModeKey = "DefaultInpaintingMode";

namespace {

constexpr CGFloat kPanelWidth = 220;
constexpr CGFloat kPanelHeight = 36;

std::shared_ptr<ModelPanelBtn> makeModeButton(const CGRect& frame, const char* title) {
    auto button = std::make_shared<ModelPanelBtn>(frame);
    button->setTitle(std::string(title), UIControlStateNormal);
    button->setTitleColor(UIColor::white(), UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::boldSystemFont(14));
    return button;
}

// Two pill buttons side by side.
std::vector<std::shared_ptr<UIView>> makePanel(UIResponder*) {
    auto panel = std::make_shared<ModeSelectionPanel>(CGRect{{0, 0}, {kPanelWidth, kPanelHeight}});
    // Each button is 220 / 2 - 4 = 106 wide and the second starts at 114, which leaves a gap of 8
    // and ends exactly at 220.
    auto basic = makeModeButton({{0, 0}, {kPanelWidth / 2 - 4, kPanelHeight}}, "Basic");
    auto advance = makeModeButton({{kPanelWidth / 2 + 4, 0}, {kPanelWidth / 2 - 4, kPanelHeight}}, "Advanced");
    // The panel owns the buttons and the buttons own these actions, so a strong pointer would keep
    // the panel alive for good.
    std::weak_ptr<ModeSelectionPanel> weak = panel;
    basic->addTarget([weak](UIControl& sender) { if (auto p = weak.lock()) p->basicModeSelected(sender); },
                     UIControlEventTouchUpInside);
    advance->addTarget([weak](UIControl& sender) { if (auto p = weak.lock()) p->advanceModeSelected(sender); },
                       UIControlEventTouchUpInside);
    panel->addSubview(basic);
    panel->addSubview(advance);
    // The outlets are weak; it is the subview list that keeps the buttons alive.
    panel->basicBtn = basic;
    panel->advanceBtn = advance;
    return {panel};
}

const bool registered = (UINib::registerNib("ModeSelectionPanel", makePanel), true);

}  // namespace

std::shared_ptr<ModeSelectionPanel> ModeSelectionPanel::loadFromNib() {
    // No owner is passed, because makePanel creates the panel itself and connects its outlets.
    return loadFirstViewFromNib<ModeSelectionPanel>("ModeSelectionPanel", nullptr);
}

std::shared_ptr<ModelPanelBtn> ModeSelectionPanel::requireBasic() const {
    return requireOutlet(basicBtn, "ModeSelectionPanel", "basicBtn");
}

std::shared_ptr<ModelPanelBtn> ModeSelectionPanel::requireAdvance() const {
    return requireOutlet(advanceBtn, "ModeSelectionPanel", "advanceBtn");
}

// On a first run "Basic" is stored before the delegate is asked. Any stored value other than
// "Basic" leads to the advanced mode. Set the delegate beforehand, since without one no mode is
// requested and no button is marked.
void ModeSelectionPanel::restoreSavedMode() {
    auto defaults = UserDefaults::standard();
    auto saved = defaults->stringForKey(kDefaultInpaintingModeKey);
    if (!saved) {
        defaults->set("Basic", kDefaultInpaintingModeKey);
        selectBasicMode();
    } else if (*saved == "Basic") {
        selectBasicMode();
    } else {
        selectAdvanceMode();
    }
}

void ModeSelectionPanel::basicModeSelected(UIControl&) { selectBasicMode(); }

void ModeSelectionPanel::advanceModeSelected(UIControl&) { selectAdvanceMode(); }

void ModeSelectionPanel::markBasic() {
    requireAdvance()->markUnselected();
    requireBasic()->markSelected();
}

void ModeSelectionPanel::selectBasicMode() {
    auto target = delegate.lock();
    if (!target) return;
    std::weak_ptr<ModeSelectionPanel> weak = std::static_pointer_cast<ModeSelectionPanel>(shared());
    // The answer may arrive after the panel has gone, so the completion holds it weakly and then
    // does nothing.
    target->modeSelected(false, [weak](bool granted) {
        auto self = weak.lock();
        if (self && granted) self->markBasic();
    });
}

void ModeSelectionPanel::selectAdvanceMode() {
    auto target = delegate.lock();
    if (!target) return;
    std::weak_ptr<ModeSelectionPanel> weak = std::static_pointer_cast<ModeSelectionPanel>(shared());
    // The delegate may keep the completion for a while, and a strong pointer inside it could keep
    // the delegate alive through its own callback.
    std::weak_ptr<ModeSelectionPanelDelegate> weakTarget = target;
    target->modeSelected(true, [weak, weakTarget](bool granted) {
        auto self = weak.lock();
        if (!self) return;
        auto defaults = UserDefaults::standard();
        if (granted) {
            self->requireAdvance()->markSelected();
            defaults->set("Advance", kDefaultInpaintingModeKey);
            self->requireBasic()->markUnselected();
            return;
        }
        // Stored before the fallback is requested, so the setting leaves the advanced mode even if
        // the delegate is gone or never answers.
        defaults->set("Basic", kDefaultInpaintingModeKey);
        auto fallback = weakTarget.lock();
        if (!fallback) return;
        fallback->modeSelected(false, [weak](bool basicGranted) {
            auto panel = weak.lock();
            // If the basic mode is refused too, both buttons keep the marks they had.
            if (panel && basicGranted) panel->markBasic();
        });
    });
}

void ModeSelectionPanel::updateDownloadProgress(double fraction) { requireAdvance()->setProgress(fraction); }

void ModeSelectionPanel::finishDownloadProgress() { requireAdvance()->finishProgress(); }

void ModeSelectionPanel::clearDownloadProgress() { requireAdvance()->clearProgress(); }

void ModeSelectionPanel::startDownloadProgress() { requireAdvance()->startProgress(); }
