#pragma once
// The basic/advanced switch of the object-removal editor. It asks its delegate to switch the
// engine, marks a button only when the delegate grants the switch, and remembers the last
// granted choice under "DefaultInpaintingMode" ("Basic" or "Advance").

#include "Platform/UIKit/UIView.h"

#include <functional>
#include <memory>

class ModelPanelBtn;
class UIControl;

class ModeSelectionPanelDelegate {
public:
    virtual ~ModeSelectionPanelDelegate() = default;
    // advanced: true asks for the model, false for the patch engine. The completion says
    // whether the editor now uses that mode; it may come later or never.
    virtual void modeSelected(bool advanced, std::function<void(bool)> completion) = 0;
};

class ModeSelectionPanel : public UIView {
public:
    static const char* const kDefaultInpaintingModeKey;

    // The panel comes from its nib "ModeSelectionPanel" only.
    static std::shared_ptr<ModeSelectionPanel> loadFromNib();

    std::weak_ptr<ModelPanelBtn> basicBtn;
    std::weak_ptr<ModelPanelBtn> advanceBtn;
    std::weak_ptr<ModeSelectionPanelDelegate> delegate;

    void restoreSavedMode();
    void basicModeSelected(UIControl& sender);
    void advanceModeSelected(UIControl& sender);
    void selectBasicMode();
    void selectAdvanceMode();
    void updateDownloadProgress(double fraction);
    void finishDownloadProgress();
    void clearDownloadProgress();
    void startDownloadProgress();

    explicit ModeSelectionPanel(const CGRect& frame) : UIView(frame) {}

private:
    std::shared_ptr<ModelPanelBtn> requireBasic() const;
    std::shared_ptr<ModelPanelBtn> requireAdvance() const;
    void markBasic();
};
