/*
 * Connects touch, zoom and brush sizing to a drawing view that does the painting. Once a picture
 * is present, setupPanel builds the views in a fixed order; from then on pans, taps and long
 * presses on the canvas go to the drawing view, while the screen hears of stroke ends, zoom and
 * hints through a weak delegate. Zoom steps pass through handleZoom, and the brush is resized when
 * a zoom ends or when fitToScreen is called, so its size follows the scale.
 */
#include "Src/ObjectRemoval/CanvasPanelView.h"

#include "Platform/Foundation/Log.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UILongPressGestureRecognizer.h"
#include "Platform/UIKit/UITapGestureRecognizer.h"
#include "Src/ObjectRemoval/LoupePlacement.h"
#include "Src/Rendering/RenderingResources.h"

namespace {
bool isFinished(UIGestureRecognizerState state) {
    // A cancelled pan ends the stroke like a lifted finger, so its work is recorded too.
    return state == UIGestureRecognizerState::ended || state == UIGestureRecognizerState::cancelled;
}

const CGRect kLoupeHome{12, 50, 96, 96};
}  // namespace

CanvasPanelView::CanvasPanelView(const CGRect& frame)
    : PaintingCanvasView(frame, "CanvasPanelView", kLoupeHome, LoupePlacement::hooks()) {}

std::shared_ptr<CanvasPanelView> CanvasPanelView::self() { return std::static_pointer_cast<CanvasPanelView>(shared()); }

// Gives false without a picture, before any view is made. The drawing view is put into canvasView
// and the gestures are attached to scrollView, so those two have to exist first; the fit comes
// late because it reads the scroll view's bounds.
bool CanvasPanelView::setupPanel() {
    if (!image) return false;
    setupCanvasView();
    setupDrawingView();
    setupScrollView();
    setupGestures();
    setupMagnifier();
    fitImage(false, scrollView->bounds().size.width, scrollView->bounds().size.height);
    return settleCanvas();
}

void CanvasPanelView::setupDrawingView() {
    // The canvas relies on this order: the picture before the tool, the tool before layout.
    drawingView = makeDrawingView<MTKDrawingView>(RenderingResources::shared().device);
    drawingView->setDrawingMode(OperationType::quick);
    canvasView->addSubview(drawingView);
    drawingView->loadModelTypeDelegate = self();
    drawingView->canvasPanelCoordinateSpace = canvasPanelCoordinateSpace;
}

void CanvasPanelView::setupGestures() {
    // The views own their recognizers and the recognizers own these closures, so a strong pointer
    // here would make a cycle that keeps the panel alive.
    std::weak_ptr<CanvasPanelView> weak = self();
    // Turns a member function into a closure that calls it on the panel, or does nothing once the
    // panel is gone.
    auto forward = [weak](void (CanvasPanelView::*handler)(UIGestureRecognizer&)) {
        return [weak, handler](UIGestureRecognizer& gesture) {
            if (auto panel = weak.lock()) ((*panel).*handler)(gesture);
        };
    };
    addPaintingPan();
    // A tap on the scroll view just dismisses hints; taps and long presses on the canvas reach the
    // drawing view.
    scrollView->addGestureRecognizer(
        std::make_shared<UITapGestureRecognizer>(forward(&CanvasPanelView::handleTapScrollWithGesture)));
    canvasView->addGestureRecognizer(
        std::make_shared<UITapGestureRecognizer>(forward(&CanvasPanelView::handleTapWithGesture)));
    canvasView->addGestureRecognizer(
        std::make_shared<UILongPressGestureRecognizer>(forward(&CanvasPanelView::handleLongTapWithGesture)));
}

// The loupe is added to the panel and not to canvasView, so zooming the picture does not scale it.
// It stays hidden until something shows it.
void CanvasPanelView::setupMagnifier() {
    magnifyingView = std::make_shared<MagnifyingView>(topMagnifierFrame);
    magnifyingView->setHidden(true);
    addSubview(magnifyingView);
}

// Sets the zoom limits for the given space, then zooms to the scale they return. The Fit button is
// switched off straight away, even when the zoom itself is animated.
void CanvasPanelView::fitImage(bool animated, CGFloat availableWidth, CGFloat availableHeight) {
    if (!image) return;
    const CGFloat fit = setZoomLimits(availableWidth, availableHeight);
    if (animated) {
        // The closure holds the scroll view itself, so the animation does not depend on the panel
        // staying alive.
        std::shared_ptr<UIScrollView> zooming = scrollView;
        UIView::animate(0.3, [zooming, fit] { zooming->setZoomScale(fit); });
    } else {
        scrollView->setZoomScale(fit);
    }
    if (auto screen = containerViewDelegate.lock()) screen->setFitButtonActive(false);
}

// The brush is sized from the zoom scale read after the fit, so the two calls have to stay in this
// order.
void CanvasPanelView::fitToScreen() {
    if (!scrollView) fatalError("CanvasPanelView: fitToScreen before set-up");
    fitImage(true, scrollView->bounds().size.width, scrollView->bounds().size.height);
    updateBrushSize(static_cast<float>(scrollView->zoomScale()));
}

void CanvasPanelView::handleZoom() {
    if (!image) return;
    const CGFloat relative = relativeZoom();
    // The cap re-enters this callback through the scroll view, which reports the capped zoom;
    // the figure measured before the cap would make the badge show a zoom the picture never has.
    if (capZoom(relative)) return;
    logZoom(relative);
    // A relative zoom of 1.5 is reported as 150.
    if (auto screen = containerViewDelegate.lock()) screen->zoomDidChange(static_cast<float>(relative * 100));
}

// The result is the size before any correction for zoom; updateBrushSize multiplies it by the
// factor for the current scale. Without a picture it is 0.
float CanvasPanelView::brushSizeForImage(float normalizedSize) {
    if (!image) return 0;
    return forPicture(normalizedSize, minScale, maxScale, shorterSide());
}

// Brush and lasso border share one factor, so they change together: with a factor of 0.5 a brush
// of 80 becomes 40 and the border becomes 10. The brush size is written before the clone marker is
// resized, so that step works with the new value.
void CanvasPanelView::updateBrushSize(float zoom) {
    if (!image || !scrollView) return;
    const float factor = brushScale(zoom);
    if (!drawingView) return;
    drawingView->brushSizeInPixel = brushSizeForImage(normalizedBrushSize) * factor;
    drawingView->resizeCloneStampReference();
    drawingView->setLassoBorderWidth(20 * factor);
}

void CanvasPanelView::restoreImageAndMask(const UIImageRef& picture, const UIImageRef& mask) {
    if (!drawingView) return;
    // A restored state may have no mask; the picture is then replaced by itself and no null mask
    // is passed on.
    if (mask)
        drawingView->restoreImageAndMask(picture, mask);
    else
        drawingView->replaceImage(picture);
}

void CanvasPanelView::setLassoMode(bool isLasso) {
    if (drawingView) drawingView->setLassoMode(isLasso);
}

void CanvasPanelView::setCloneStampType(ModelType type) {
    if (drawingView) drawingView->setCloneStampType(type);
}

// The drawing view handles the pan before the stroke end is reported, so the screen reads a canvas
// that includes the last touch. The location is stored last, in the panel's own coordinates, so
// code run during those two calls still sees the previous one.
void CanvasPanelView::handleTouchWithGesture(UIGestureRecognizer& gesture) {
    if (auto screen = containerViewDelegate.lock()) screen->dismissHints();
    if (!drawingView) return;
    drawingView->handlePan(gesture);
    if (isFinished(gesture.state())) {
        if (auto screen = containerViewDelegate.lock()) screen->strokeDidEnd();
    }
    currentTouchLocation = gesture.location(this);
}

void CanvasPanelView::handleTapScrollWithGesture(UIGestureRecognizer& /*gesture*/) {
    if (auto screen = containerViewDelegate.lock()) screen->dismissHints();
}

void CanvasPanelView::handleTapWithGesture(UIGestureRecognizer& gesture) {
    if (drawingView) drawingView->handleTap(gesture);
}

void CanvasPanelView::handleLongTapWithGesture(UIGestureRecognizer& gesture) {
    if (drawingView) drawingView->handleLongPress(gesture);
}

void CanvasPanelView::scrollViewWillBeginZooming(UIScrollView& /*scrollView*/, UIView* /*view*/) {
    if (auto screen = containerViewDelegate.lock()) {
        // The new scale is not known yet, so the button is switched on here and settled by the
        // percentage that handleZoom reports.
        screen->setFitButtonActive(true);
        screen->setZoomLabelVisible(true);
    }
}

void CanvasPanelView::scrollViewDidZoom(UIScrollView& /*scrollView*/) {
    if (auto screen = containerViewDelegate.lock()) screen->dismissHints();
    centerContent();
    // The clone marker is sized for the scale before this zoom, so it is hidden while the scale
    // moves; its size is renewed when the zoom ends.
    if (drawingView && drawingView->cloneStampReferenceView) drawingView->cloneStampReferenceView->setHidden(true);
    handleZoom();
}

// A pinch resizes the brush once, at its final scale, and not on each step.
void CanvasPanelView::scrollViewDidEndZooming(UIScrollView& /*scrollView*/, UIView* /*view*/, CGFloat scale) {
    updateBrushSize(static_cast<float>(scale));
    if (auto screen = containerViewDelegate.lock()) screen->setZoomLabelVisible(false);
}

// Empty without a drawing view. The lasso is measured by its border, so a border of 20 gives 200;
// in brush mode a size must already have been set.
std::optional<float> CanvasPanelView::magnifiedSize() {
    if (!drawingView) return std::nullopt;
    if (drawingView->isLasso) return drawingView->lassoBorderWidth() * 10;
    if (!drawingView->brushSizeInPixel) fatalError("CanvasPanelView: the loupe needs a brush size");
    return *drawingView->brushSizeInPixel;
}

void CanvasPanelView::showCloneTypePicker(CloneStampModel::CloneStampType type, const CGRect& rect) {
    if (auto screen = containerViewDelegate.lock()) screen->showCloneTypePicker(type, rect);
}

void CanvasPanelView::dismissMirrorAndHints() {
    auto screen = containerViewDelegate.lock();
    if (!screen) fatalError("CanvasPanelView: no screen to dismiss the mirror view and hints");
    screen->dismissMirrorAndHints();
}

CGFloat CanvasPanelView::zoomScale() {
    if (!scrollView) fatalError("CanvasPanelView: zoomScale before set-up");
    return scrollView->zoomScale();
}
