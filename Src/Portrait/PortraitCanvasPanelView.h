#pragma once
// The portrait editor's canvas area: a fixed 1000 × 1000 canvas holding the compositing view,
// whose person the panel's gestures move. A gradient reported before the canvas exists is
// kept and handed over when it is made.

#include "Src/Portrait/PortraitEditingView.h"
#include "Src/Rendering/FittedCanvasPanelView.h"

#include <memory>

class PortraitColorModel;

class PortraitCanvasPanelView : public FittedCanvasPanelView<PortraitEditingView> {
public:
    explicit PortraitCanvasPanelView(const CGRect& frame);

    static constexpr CGSize canvasSize{1000, 1000};

    std::shared_ptr<PortraitColorModel> colorModel;

    virtual void setGradient(const std::shared_ptr<PortraitColorModel>& model);

protected:
    CGSize canvasSizeFor(const UIImage& photo) const override;
    void setupEditingView() override;
};
