#pragma once
// The transparent layer over the double-exposure canvas: one finger moves the overlay, two
// pinch and turn it, all at once, each change written straight into the project.

#include <memory>

#include "Platform/UIKit/UIGestureRecognizer.h"
#include "Platform/UIKit/UIView.h"
#include "Src/BlurAndDoubleExposure/DoubleExpoModel.h"

class UIPanGestureRecognizer;
class UIPinchGestureRecognizer;
class UIRotationGestureRecognizer;

class DoubleExpoGestureViewDelegate {
public:
    virtual ~DoubleExpoGestureViewDelegate() = default;
    // Screen points per photo pixel.
    virtual double canvasZoomScale() = 0;
    virtual void gestureViewDidEdit() = 0;
};

class DoubleExpoGestureView : public UIView, public UIGestureRecognizerDelegate {
public:
    explicit DoubleExpoGestureView(const CGRect& frame);
    // Adds the pan, pinch and rotation recognisers; call once the view is owned.
    void setupGestures();

    std::shared_ptr<DoubleExpoModel> projectModel;
    std::weak_ptr<DoubleExpoGestureViewDelegate> delegate;

    static constexpr double kMinimumScale = 0.1, kMaximumScale = 5.0;

    void handlePanWithGesture(UIPanGestureRecognizer& gesture);
    void handlePinchWithGesture(UIPinchGestureRecognizer& gesture);
    void handleRotateWithGesture(UIRotationGestureRecognizer& gesture);
    bool gestureRecognizer(UIGestureRecognizer&, UIGestureRecognizer&) override { return true; }

private:
    // Tells the delegate of a began or changed state; true when the change is to be applied.
    bool noteEdit(UIGestureRecognizerState state);
    TransformationModel& placement();
};
