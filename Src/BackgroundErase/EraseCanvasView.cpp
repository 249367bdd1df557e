/*
 * Builds the zoomable erase canvas and converts normalised brush settings to picture pixels at the
 * current zoom. setupCanvas stacks the painting layers, scroll view, pan and loupe, then fits the
 * picture into the scroll view. Touches are passed on to drawingView, which does the painting.
 * Slider and zoom changes meet in updateBrushSize, which writes the resulting sizes into
 * drawingView.
 */
#include "Src/BackgroundErase/EraseCanvasView.h"

#include "Platform/Foundation/Log.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIGestureRecognizer.h"
#include "Platform/UIKit/UIImageView.h"
#include "Src/ObjectRemoval/LoupePlacement.h"
#include "Src/Rendering/RenderingResources.h"

namespace {
const CGRect kLoupeHome{10, 10, 108, 108};
const CGRect kLoupeStartFrame{12, 12, 96, 96};
// Shares of the picture's longer side: at 2000 pixels the finger circle is 100 wide and the cursor
// border 6, before the zoom factor.
constexpr float kFingerCircleShare = 0.05f;
constexpr float kCursorBorderShare = 0.003f;
}  // namespace

EraseCanvasView::EraseCanvasView(const CGRect& frame)
    : PaintingCanvasView(frame, "EraseCanvasView", kLoupeHome, LoupePlacement::hooks()) {}

bool EraseCanvasView::setupCanvas() {
    if (!image) return false;
    // Fitted into no area the zoom would be 0 and the brush ratio NaN for good: wait for a size.
    const CGSize area = bounds().size;
    // Written as negated comparisons so that a NaN size is refused as well.
    if (!(area.width > 0) || !(area.height > 0)) return false;
    setupCanvasView();
    setupDrawingView();
    setupPreviewView();
    setupScrollView();
    setupPanGesture();
    setupMagnifier();
    zoomToFit(scrollView->bounds().size.width, scrollView->bounds().size.height);
    return settleCanvas();
}

void EraseCanvasView::setupDrawingView() {
    drawingView = makeDrawingView<MTKEraseView>(RenderingResources::shared().device);
    drawingView->maskImage = maskImage;
    drawingView->setDrawingMode(OperationType::draw);
    drawingView->setBackgroundColor(UIColor::clear());
    canvasView->addSubview(drawingView);
}

// Added after the drawing view, so it covers the canvas when shown; with interaction off it lets
// touches through.
void EraseCanvasView::setupPreviewView() {
    previewView = std::make_shared<UIImageView>(canvasView->bounds());
    previewView->setHidden(true);
    previewView->setUserInteractionEnabled(false);
    previewView->setImage(previewImage);
    canvasView->addSubview(previewView);
}

void EraseCanvasView::setupPanGesture() { addPaintingPan(); }

void EraseCanvasView::setupMagnifier() {
    magnifyingView = std::make_shared<MagnifyingView>(kLoupeStartFrame);
    magnifyingView->setBackgroundColor(UIColor::clear());
    magnifyingView->setHidden(true);
    addSubview(magnifyingView);
}

void EraseCanvasView::zoomToFit(CGFloat width, CGFloat height) {
    if (!image) return;
    scrollView->setZoomScale(setZoomLimits(width, height));
}

void EraseCanvasView::handleZoom() {
    if (!image) return;
    const CGFloat relative = relativeZoom();
    // The cap re-enters this callback through the scroll view.
    capZoom(relative);
    // The value was read before the cap, so a zoom beyond the limit is logged uncapped here.
    logZoom(relative);
}

// The picture counts only through its longer side, so 3000 by 2000 and 2000 by 3000 give the same
// brush.
float EraseCanvasView::brushSizeForImage(float normalizedSize) {
    if (!image) return 0;
    return forPicture(normalizedSize, brushMinScale, brushMaxScale, longerSide());
}

float EraseCanvasView::offsetDistanceForImage(float normalizedOffset) {
    if (!image) return 0;
    return forPicture(normalizedOffset, offsetMinDistance, offsetMaxDistance, longerSide());
}

// One factor scales all four sizes, which keeps their proportions. They must be set before
// updateCursorViews, which requires each of them.
void EraseCanvasView::updateBrushSize(float zoom) {
    if (!image || !scrollView || !drawingView) return;
    const float longer = static_cast<float>(longerSide());
    const float k = brushScale(zoom);
    drawingView->offsetDistanceInPixel = offsetDistanceForImage(normalizedOffsetDistance) * k;
    drawingView->brushSizeInPixel = brushSizeForImage(normalizedBrushSize) * k;
    drawingView->offsetSizeInPixel = longer * kFingerCircleShare * k;
    drawingView->brushBorderSizeInPixel = longer * kCursorBorderShare * k;
    drawingView->updateCursorViews();
}

void EraseCanvasView::setOffsetDistance(float normalizedOffset) {
    if (!scrollView) fatalError("EraseCanvasView: setOffsetDistance before set-up");
    normalizedOffsetDistance = normalizedOffset;
    updateBrushSize(static_cast<float>(scrollView->zoomScale()));
}

// Two coordinate systems are in use: drawingView reads the gesture in its own, while
// currentTouchLocation is kept in this view's.
void EraseCanvasView::handleTouchWithGesture(UIGestureRecognizer& gesture) {
    if (!drawingView) return;
    drawingView->handlePan(gesture);
    currentTouchLocation = gesture.location(this);
}

// The cursors are hidden during a pinch because their sizes are recomputed only when it ends.
void EraseCanvasView::scrollViewWillBeginZooming(UIScrollView& /*scrollView*/, UIView* /*view*/) {
    if (drawingView) drawingView->setCursorAlpha(0);
}

void EraseCanvasView::scrollViewDidZoom(UIScrollView& /*scrollView*/) {
    centerContent();
    handleZoom();
}

// Sizes are updated first, so the circles reappear already fitted to the final scale.
void EraseCanvasView::scrollViewDidEndZooming(UIScrollView& /*scrollView*/, UIView* /*view*/, CGFloat scale) {
    updateBrushSize(static_cast<float>(scale));
    if (drawingView) drawingView->setCursorAlpha(0.5f);
}

std::optional<float> EraseCanvasView::magnifiedSize() {
    if (!drawingView || !drawingView->brushSizeInPixel) fatalError("EraseCanvasView: the loupe needs a brush size");
    return *drawingView->brushSizeInPixel;
}
