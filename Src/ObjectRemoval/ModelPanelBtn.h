#pragma once
// A button of the mode panel: selection shows as a border, and the advanced one doubles as
// the model download's progress bar.

#include "Platform/UIKit/UIButton.h"

#include <memory>

class CALayer;

class ModelPanelBtn : public UIButton {
public:
    using UIButton::UIButton;

    // Absent on a button made in code: the progress operations then do nothing.
    std::shared_ptr<CALayer> progressLayer;

    void awakeFromNib() override;
    void markSelected();
    void markUnselected();
    void startProgress();
    // fraction 0...1; the bar starts at a tenth of the button, never shrinks nor overflows.
    void setProgress(double fraction);
    void finishProgress();
    void clearProgress();

private:
    void hideProgress();
};
