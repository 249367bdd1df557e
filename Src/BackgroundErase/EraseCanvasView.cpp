#include "Src/BackgroundErase/EraseCanvasView.h"

#include <algorithm>
#include <cstdio>

#include "Platform/Foundation/Log.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UIPanGestureRecognizer.h"
#include "Src/ObjectRemoval/LoupePlacement.h"
#include "Src/Rendering/RenderingResources.h"

namespace {
constexpr double kMaxRelativeZoom = 6;
const CGRect kLoupeStartFrame{12, 12, 96, 96};
constexpr float kFingerCircleShare = 0.05f;
constexpr float kCursorBorderShare = 0.003f;

// A number as the console shows it: shortest form, always with a fraction.
std::string decimal(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.15g", value);
    std::string result = text;
    if (result.find_first_of(".eni") == std::string::npos) result += ".0";
    return result;
}
}  // namespace

EraseCanvasView::EraseCanvasView(const CGRect& frame) : UIView(frame) {}

std::shared_ptr<EraseCanvasView> EraseCanvasView::self() { return std::static_pointer_cast<EraseCanvasView>(shared()); }

void EraseCanvasView::layoutSubviews() {
    UIView::layoutSubviews();
    if (!isInitialized) isInitialized = setupCanvas();
}

bool EraseCanvasView::setupCanvas() {
    if (!image) return false;
    // Fitted into no area the zoom would be 0 and the brush ratio NaN for good: wait for a size.
    const CGSize area = bounds().size;
    if (!(area.width > 0) || !(area.height > 0)) return false;
    setupCanvasView();
    setupDrawingView();
    setupPreviewView();
    setupScrollView();
    setupPanGesture();
    setupMagnifier();
    zoomToFit(scrollView->bounds().size.width, scrollView->bounds().size.height);
    centerContent();
    updateBrushSize(static_cast<float>(scrollView->zoomScale()));
    return true;
}

void EraseCanvasView::setupCanvasView() {
    const CGSize size = image->size();
    canvasView = std::make_shared<UIView>(CGRect{0, 0, size.width, size.height});
}

void EraseCanvasView::setupDrawingView() {
    drawingView = std::make_shared<MTKEraseView>(canvasView->bounds(), RenderingResources::shared().device);
    drawingView->customDelegate = self();
    drawingView->image = image;
    drawingView->maskImage = maskImage;
    drawingView->setDrawingMode(OperationType::draw);
    drawingView->setBackgroundColor(UIColor::clear());
    canvasView->addSubview(drawingView);
}

void EraseCanvasView::setupPreviewView() {
    previewView = std::make_shared<UIImageView>(canvasView->bounds());
    previewView->setHidden(true);
    previewView->setUserInteractionEnabled(false);
    previewView->setImage(previewImage);
    canvasView->addSubview(previewView);
}

void EraseCanvasView::setupScrollView() {
    scrollView = std::make_shared<UIScrollView>(bounds());
    scrollView->showsHorizontalScrollIndicator = false;
    scrollView->showsVerticalScrollIndicator = false;
    // One finger paints; only the pinch zooms.
    scrollView->setScrollEnabled(false);
    scrollView->setClipsToBounds(false);
    scrollView->setDelegate(self());
    addSubview(scrollView);
    scrollView->addSubview(canvasView);
}

void EraseCanvasView::setupPanGesture() {
    std::weak_ptr<EraseCanvasView> weak = self();
    auto pan = std::make_shared<UIPanGestureRecognizer>([weak](UIGestureRecognizer& gesture) {
        if (auto canvas = weak.lock()) canvas->handleTouchWithGesture(gesture);
    });
    pan->minimumNumberOfTouches = 1;
    pan->maximumNumberOfTouches = 1;
    scrollView->addGestureRecognizer(pan);
}

void EraseCanvasView::setupMagnifier() {
    magnifyingView = std::make_shared<MagnifyingView>(kLoupeStartFrame);
    magnifyingView->setBackgroundColor(UIColor::clear());
    magnifyingView->setHidden(true);
    addSubview(magnifyingView);
}

CGFloat EraseCanvasView::fitScale() const {
    const CGSize picture = image->size();
    const CGSize area = scrollView->bounds().size;
    return std::min(area.width / picture.width, area.height / picture.height);
}

void EraseCanvasView::zoomToFit(CGFloat width, CGFloat height) {
    if (!image) return;
    const CGSize picture = image->size();
    const CGFloat fit = std::min(width / picture.width, height / picture.height);
    scrollView->minimumZoomScale = fit / minZoomScaleFactor;
    scrollView->maximumZoomScale = maxZoomScaleFactor;
    scrollView->setZoomScale(fit);
}

void EraseCanvasView::centerContent() {
    const CGRect area = scrollView->bounds();
    const CGRect content = canvasView->frame();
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

void EraseCanvasView::handleZoom() {
    if (!image) return;
    const CGFloat fit = fitScale();
    const CGFloat relative = scrollView->zoomScale() / fit;
    // The cap re-enters this callback through the scroll view.
    if (relative > kMaxRelativeZoom) scrollView->setZoomScale(kMaxRelativeZoom * fit);
    Log::print("Zoom: " + decimal(relative * 100));
}

float EraseCanvasView::mapRange(float a, float b, float c, float d, float value) {
    return c + (value - a) * (d - c) / (b - a);
}

float EraseCanvasView::brushSizeForImage(float normalizedSize) {
    if (!image) return 0;
    const CGSize picture = image->size();
    return mapRange(0, 1, brushMinScale, brushMaxScale, normalizedSize) *
           static_cast<float>(std::max(picture.width, picture.height));
}

float EraseCanvasView::offsetDistanceForImage(float normalizedOffset) {
    if (!image) return 0;
    const CGSize picture = image->size();
    return mapRange(0, 1, offsetMinDistance, offsetMaxDistance, normalizedOffset) *
           static_cast<float>(std::max(picture.width, picture.height));
}

void EraseCanvasView::updateBrushSize(float zoom) {
    if (!image || !scrollView || !drawingView) return;
    const CGSize picture = image->size();
    const float longer = static_cast<float>(std::max(picture.width, picture.height));
    const float k = static_cast<float>(fitScale()) / minZoomScaleFactor / zoom;
    drawingView->offsetDistanceInPixel = offsetDistanceForImage(normalizedOffsetDistance) * k;
    drawingView->brushSizeInPixel = brushSizeForImage(normalizedBrushSize) * k;
    drawingView->offsetSizeInPixel = longer * kFingerCircleShare * k;
    drawingView->brushBorderSizeInPixel = longer * kCursorBorderShare * k;
    drawingView->updateCursorViews();
}

void EraseCanvasView::setBrushSize(float normalizedSize) {
    if (!scrollView) fatalError("EraseCanvasView: setBrushSize before set-up");
    normalizedBrushSize = normalizedSize;
    updateBrushSize(static_cast<float>(scrollView->zoomScale()));
}

void EraseCanvasView::setOffsetDistance(float normalizedOffset) {
    if (!scrollView) fatalError("EraseCanvasView: setOffsetDistance before set-up");
    normalizedOffsetDistance = normalizedOffset;
    updateBrushSize(static_cast<float>(scrollView->zoomScale()));
}

void EraseCanvasView::handleTouchWithGesture(UIGestureRecognizer& gesture) {
    if (!drawingView) return;
    drawingView->handlePan(gesture);
    currentTouchLocation = gesture.location(this);
}

std::shared_ptr<UIView> EraseCanvasView::viewForZooming(UIScrollView& /*scrollView*/) { return canvasView; }

void EraseCanvasView::scrollViewWillBeginZooming(UIScrollView& /*scrollView*/, UIView* /*view*/) {
    if (drawingView) drawingView->setCursorAlpha(0);
}

void EraseCanvasView::scrollViewDidZoom(UIScrollView& /*scrollView*/) {
    centerContent();
    handleZoom();
}

void EraseCanvasView::scrollViewDidEndZooming(UIScrollView& /*scrollView*/, UIView* /*view*/, CGFloat scale) {
    updateBrushSize(static_cast<float>(scale));
    if (drawingView) drawingView->setCursorAlpha(0.5f);
}

void EraseCanvasView::placeMagnifier() {
    if (magnifyingView)
        LoupePlacement::place(*magnifyingView, topMagnifierFrame, bounds().size.width, currentTouchLocation);
}

void EraseCanvasView::avoidMagnifier() {
    LoupePlacement::avoid(magnifyingView, topMagnifierFrame, bounds().size.width, currentTouchLocation);
}

void EraseCanvasView::drawMagnifier(const std::shared_ptr<MTLTexture>& texture, double x, double y, float widthScale,
                                    float heightScale) {
    if (!magnifyingView || !texture) return;
    if (!drawingView || !drawingView->brushSizeInPixel) fatalError("EraseCanvasView: the loupe needs a brush size");
    magnifyingView->setHidden(false);
    magnifyingView->drawMagnified(texture, x, y, widthScale, heightScale, *drawingView->brushSizeInPixel);
}

void EraseCanvasView::hideMagnifier() {
    if (magnifyingView) magnifyingView->setHidden(true);
}
