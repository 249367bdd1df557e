#pragma once
// The double-exposure editor's zoom container: builds the Metal canvas and the gesture layer
// for the current project, fades from the plain photo into the composition, and redraws on a
// display link that runs only while the user acts.

#include <memory>

#include "Platform/QuartzCore/CADisplayLink.h"
#include "Src/BlurAndDoubleExposure/DoubleExpoGestureView.h"
#include "Src/BlurAndDoubleExposure/DoubleExpoMetalCanvasView.h"
#include "Src/BlurAndDoubleExposure/DoubleExpoModel.h"
#include "Src/Rendering/CanvasContainerView.h"

class DoubleExpoCanvasContainerDelegate {
public:
    virtual ~DoubleExpoCanvasContainerDelegate() = default;
    virtual void setUserInteraction(bool enabled) = 0;
};

class DoubleExpoCanvasContainerView : public CanvasContainerView, public DoubleExpoGestureViewDelegate {
public:
    DoubleExpoCanvasContainerView() = default;
    explicit DoubleExpoCanvasContainerView(const CGRect& frame) : CanvasContainerView(frame) {}
    ~DoubleExpoCanvasContainerView() override;

    std::shared_ptr<DoubleExpoMetalCanvasView> doubleExpoMetalCanvasView;
    std::shared_ptr<DoubleExpoModel> projectModel;
    bool shouldGestureEnable = true;
    std::shared_ptr<DoubleExpoGestureView> gestureView;
    std::shared_ptr<CADisplayLink> displayLink;
    const double refreshDurationAfterAnyAction = 0.5;
    double lastActionOccurred = 0;
    std::weak_ptr<DoubleExpoCanvasContainerDelegate> delegate;

    virtual void setProjectModel(std::shared_ptr<DoubleExpoModel> model, bool rebuild = true);
    virtual UIImageRef renderedImage();
    virtual void overlayEdited();
    virtual void redraw();
    virtual void setupMetalCanvas();
    virtual void setupGestureView();
    // No value: the stored setting. Before the gesture layer exists there is nothing to switch.
    virtual void setGestureEnabled(std::optional<bool> enabled = std::nullopt);
    void noteUserAction();
    void startDisplayLink();
    void stopDisplayLink();
    void displayLinkDidFire();

    void setupUI() override;
    UIImageRef compareImage() override;
    double canvasZoomScale() override;
    void gestureViewDidEdit() override { noteUserAction(); }
};
