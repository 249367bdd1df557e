#pragma once
// The fixed canvas of a fitted canvas panel: a scroll view that neither scrolls nor
// zooms for the user, its canvas fitted into it and centred by the content insets.

#include "Platform/CoreGraphics/CGGeometry.h"

#include <functional>
#include <memory>

class UIGestureRecognizerDelegate;
class UIPanGestureRecognizer;
class UIPinchGestureRecognizer;
class UIRotationGestureRecognizer;
class UIScrollView;
class UIView;

// Both sides of the panel and of the canvas must be positive and finite: a fit from an empty
// or unbounded side would stay for good, as the set-up runs once.
bool canFitCanvas(CGSize panel, CGSize canvas);
// min(width ratio, height ratio), as minimum, maximum and current zoom, without animation.
void fitZoomScale(UIScrollView& scrollView, CGSize size, CGSize canvas);
// Half the free width and height as insets on either side (0 along an axis the canvas
// fills), the canvas shown at the inset's corner.
void centerCanvas(UIScrollView& scrollView, const UIView& canvas);
// The panel's scroll view: no indicators, its own pan and pinch off, no clipping.
std::shared_ptr<UIScrollView> makeFixedScrollView(const CGRect& frame);

// The panel's one-finger pan, pinch and rotation, in that order, all with the delegate.
struct CanvasGestureHandlers {
    std::function<void(UIPanGestureRecognizer&)> pan;
    std::function<void(UIPinchGestureRecognizer&)> pinch;
    std::function<void(UIRotationGestureRecognizer&)> rotate;
};
void attachCanvasGestures(UIView& panel, const std::shared_ptr<UIGestureRecognizerDelegate>& delegate,
                          const CanvasGestureHandlers& handlers);
