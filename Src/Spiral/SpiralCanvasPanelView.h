#pragma once
// The spiral editor's canvas area: a canvas of the photo's size holding the layer view, whose
// set the panel's gestures move. The owner hears of every set-up attempt.

#include "Src/Rendering/FittedCanvasPanelView.h"
#include "Src/Spiral/SpiralEditingView.h"

#include <memory>

class SpiralCanvasPanelViewDelegate {
public:
    virtual ~SpiralCanvasPanelViewDelegate() = default;
    virtual void canvasDidInitialize() = 0;
};

class SpiralCanvasPanelView : public FittedCanvasPanelView<SpiralEditingView> {
public:
    explicit SpiralCanvasPanelView(const CGRect& frame);

    std::weak_ptr<SpiralCanvasPanelViewDelegate> spiralDelegate;

protected:
    CGSize canvasSizeFor(const UIImage& photo) const override;
    void setupEditingView() override;
    void canvasSetupAttempted() override;
};
