/*
 * Lays out a picture-sized view inside a scroll view and ties zoom, brush size and loupe to it.
 * Layout calls buildCanvas until it succeeds; the set-up steps it can use depend on each other,
 * since the canvas view needs the image, the scroll view needs the canvas view, and the zoom
 * arithmetic needs both image and scroll view. Settling comes last, because centring and brush
 * size both follow from the zoom. Loupe requests pass through the hooks given at construction.
 */
#include "Src/Rendering/PaintingCanvasView.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "Platform/Foundation/Log.h"
#include "Platform/UIKit/UIPanGestureRecognizer.h"

namespace {
constexpr double kMaxRelativeZoom = 6;

// A number as the console shows it: shortest form, always with a fraction.
std::string decimal(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.15g", value);
    std::string result = text;
    // A point or an exponent already marks a fraction, and the n and i catch nan and inf: 250
    // becomes 250.0, while 1e+20 stays as it is.
    if (result.find_first_of(".eni") == std::string::npos) result += ".0";
    return result;
}
}  // namespace

PaintingCanvasView::PaintingCanvasView(const CGRect& frame, const char* name, CGRect home, LoupeHooks loupe)
    : UIView(frame), topMagnifierFrame(home), name_(name), loupe_(loupe) {
    // The hooks are called later without a test, so an absent one has to stop here.
    if (!loupe_.place || !loupe_.avoid || !loupe_.hide || !loupe_.show)
        fatalError(std::string(name_) + ": a loupe without its moves");
}

std::shared_ptr<PaintingCanvasView> PaintingCanvasView::self() {
    return std::static_pointer_cast<PaintingCanvasView>(shared());
}

void PaintingCanvasView::layoutSubviews() {
    UIView::layoutSubviews();
    // Once this is true, later layouts leave the built views alone.
    if (!isInitialized) isInitialized = buildCanvas();
}

void PaintingCanvasView::setupCanvasView() {
    const CGSize size = image->size();
    canvasView = std::make_shared<UIView>(CGRect{0, 0, size.width, size.height});
}

void PaintingCanvasView::setupScrollView() {
    scrollView = std::make_shared<UIScrollView>(bounds());
    scrollView->showsHorizontalScrollIndicator = false;
    scrollView->showsVerticalScrollIndicator = false;
    // One finger paints; only the pinch zooms.
    scrollView->setScrollEnabled(false);
    // Lets a picture zoomed beyond the scroll view show past its edges.
    scrollView->setClipsToBounds(false);
    scrollView->setDelegate(self());
    addSubview(scrollView);
    scrollView->addSubview(canvasView);
}

void PaintingCanvasView::addPaintingPan() {
    // The scroll view holds the recogniser and this canvas holds the scroll view, so a strong
    // capture would keep the canvas alive in a cycle.
    auto pan = std::make_shared<UIPanGestureRecognizer>(
        [weak = std::weak_ptr<PaintingCanvasView>(self())](UIGestureRecognizer& gesture) {
            if (auto canvas = weak.lock()) canvas->handleTouchWithGesture(gesture);
        });
    // One finger paints; two belong to the pinch.
    pan->minimumNumberOfTouches = pan->maximumNumberOfTouches = 1;
    scrollView->addGestureRecognizer(pan);
}

CGFloat PaintingCanvasView::fitScale() const {
    const CGSize picture = image->size();
    const CGSize area = scrollView->bounds().size;
    // The smaller ratio keeps both sides inside: 4000 x 3000 in an area of 400 x 600 gives
    // min(0.1, 0.2) = 0.1.
    return std::min(area.width / picture.width, area.height / picture.height);
}

CGFloat PaintingCanvasView::setZoomLimits(CGFloat width, CGFloat height) {
    const CGSize picture = image->size();
    const CGFloat fit = std::min(width / picture.width, height / picture.height);
    // Only the lower limit follows the fit: a fit of 0.1 allows zooming out to 0.05. The upper
    // limit is an absolute scale, and capZoom holds the tighter, relative one.
    scrollView->minimumZoomScale = fit / minZoomScaleFactor;
    scrollView->maximumZoomScale = maxZoomScaleFactor;
    return fit;
}

void PaintingCanvasView::centerContent() {
    const CGRect area = scrollView->bounds();
    const CGRect content = canvasView->frame();
    // The spare room, split evenly between both sides: content 300 wide in an area of 400 gets
    // insets of 50. Content larger than the area gets none.
    const CGFloat horizontal = std::max<CGFloat>(0, area.size.width - content.size.width);
    const CGFloat vertical = std::max<CGFloat>(0, area.size.height - content.size.height);
    scrollView->setContentInset({vertical / 2, horizontal / 2, vertical / 2, horizontal / 2});
    // Keep the offset inside the new inset range so that a small picture really sits centred.
    const CGPoint lowest = scrollView->minimumContentOffset();
    const CGPoint highest = scrollView->maximumContentOffset();
    const CGPoint offset = scrollView->contentOffset();
    scrollView->setContentOffset(
        {std::clamp(offset.x, lowest.x, highest.x), std::clamp(offset.y, lowest.y, highest.y)});
}

bool PaintingCanvasView::settleCanvas() {
    centerContent();
    updateBrushSize(static_cast<float>(scrollView->zoomScale()));
    return true;
}

bool PaintingCanvasView::capZoom(CGFloat relative) {
    // Exactly six times the fit still passes; with a fit of 0.1 anything above 0.6 is set back to
    // 0.6.
    if (relative <= kMaxRelativeZoom) return false;
    scrollView->setZoomScale(kMaxRelativeZoom * fitScale());
    return true;
}

void PaintingCanvasView::logZoom(CGFloat relative) { Log::print("Zoom: " + decimal(relative * 100)); }

CGFloat PaintingCanvasView::longerSide() const {
    const CGSize picture = image->size();
    return std::max(picture.width, picture.height);
}

CGFloat PaintingCanvasView::shorterSide() const {
    const CGSize picture = image->size();
    return std::min(picture.width, picture.height);
}

float PaintingCanvasView::mapRange(float a, float b, float c, float d, float value) {
    // Linear and not clamped: 0.5 from [0, 1] onto [10, 30] gives 20, and 1.5 gives 40. The ends a
    // and b must differ, or this divides by zero.
    return c + (value - a) * (d - c) / (b - a);
}

void PaintingCanvasView::setBrushSize(float normalizedSize) {
    if (!scrollView) fatalError(std::string(name_) + ": setBrushSize before set-up");
    // Stored before the update, which is passed the zoom alone.
    normalizedBrushSize = normalizedSize;
    updateBrushSize(static_cast<float>(scrollView->zoomScale()));
}

std::shared_ptr<UIView> PaintingCanvasView::viewForZooming(UIScrollView& /*scrollView*/) { return canvasView; }

void PaintingCanvasView::placeMagnifier() {
    if (magnifyingView) loupe_.place(*magnifyingView, topMagnifierFrame, bounds().size.width, currentTouchLocation);
}

void PaintingCanvasView::avoidMagnifier() {
    // Unlike the other hooks, this one is handed the pointer itself, even when there is no loupe
    // yet.
    loupe_.avoid(magnifyingView, topMagnifierFrame, bounds().size.width, currentTouchLocation);
}

void PaintingCanvasView::drawMagnifier(const std::shared_ptr<MTLTexture>& texture, double x, double y, float widthScale,
                                       float heightScale) {
    if (!magnifyingView || !texture) return;
    const std::optional<float> size = magnifiedSize();
    if (size) loupe_.show(*magnifyingView, texture, x, y, widthScale, heightScale, *size);
}

void PaintingCanvasView::hideMagnifier() {
    if (magnifyingView) loupe_.hide(*magnifyingView);
}
