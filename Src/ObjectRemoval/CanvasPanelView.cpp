#include "Src/ObjectRemoval/CanvasPanelView.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Platform/Foundation/Log.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UILongPressGestureRecognizer.h"
#include "Platform/UIKit/UIPanGestureRecognizer.h"
#include "Platform/UIKit/UITapGestureRecognizer.h"
#include "Src/ObjectRemoval/LoupePlacement.h"
#include "Src/Rendering/RenderingResources.h"

namespace {
// A number as the console shows it: shortest form, always with a fraction.
std::string decimal(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.15g", value);
    std::string result = text;
    if (result.find_first_of(".eni") == std::string::npos) result += ".0";
    return result;
}

bool isFinished(UIGestureRecognizerState state) {
    // A cancelled pan ends the stroke like a lifted finger, so its work is recorded too.
    return state == UIGestureRecognizerState::ended || state == UIGestureRecognizerState::cancelled;
}

constexpr double kMaxRelativeZoom = 6;
}  // namespace

CanvasPanelView::CanvasPanelView(const CGRect& frame) : UIView(frame) {}

std::shared_ptr<CanvasPanelView> CanvasPanelView::self() { return std::static_pointer_cast<CanvasPanelView>(shared()); }

void CanvasPanelView::layoutSubviews() {
    UIView::layoutSubviews();
    if (!isInitialized) isInitialized = setupPanel();
}

bool CanvasPanelView::setupPanel() {
    if (!image) return false;
    setupCanvasView();
    setupDrawingView();
    setupScrollView();
    setupGestures();
    setupMagnifier();
    fitImage(false, scrollView->bounds().size.width, scrollView->bounds().size.height);
    centerContent();
    updateBrushSize(static_cast<float>(scrollView->zoomScale()));
    return true;
}

void CanvasPanelView::setupCanvasView() {
    const CGSize size = image->size();
    canvasView = std::make_shared<UIView>(CGRect{0, 0, size.width, size.height});
}

void CanvasPanelView::setupDrawingView() {
    drawingView = std::make_shared<MTKDrawingView>(canvasView->bounds(), RenderingResources::shared().device);
    // The canvas relies on this order: the picture before the tool, the tool before layout.
    drawingView->customDelegate = self();
    drawingView->image = image;
    drawingView->setDrawingMode(OperationType::quick);
    canvasView->addSubview(drawingView);
    drawingView->loadModelTypeDelegate = self();
    drawingView->canvasPanelCoordinateSpace = canvasPanelCoordinateSpace;
}

void CanvasPanelView::setupScrollView() {
    scrollView = std::make_shared<UIScrollView>(bounds());
    scrollView->showsHorizontalScrollIndicator = false;
    scrollView->showsVerticalScrollIndicator = false;
    // Dragging paints; only the pinch zooms.
    scrollView->setScrollEnabled(false);
    scrollView->setClipsToBounds(false);
    scrollView->setDelegate(self());
    addSubview(scrollView);
    scrollView->addSubview(canvasView);
}

void CanvasPanelView::setupGestures() {
    std::weak_ptr<CanvasPanelView> weak = self();
    auto forward = [weak](void (CanvasPanelView::*handler)(UIGestureRecognizer&)) {
        return [weak, handler](UIGestureRecognizer& gesture) {
            if (auto panel = weak.lock()) ((*panel).*handler)(gesture);
        };
    };
    auto pan = std::make_shared<UIPanGestureRecognizer>(forward(&CanvasPanelView::handleTouchWithGesture));
    pan->minimumNumberOfTouches = 1;
    pan->maximumNumberOfTouches = 1;
    scrollView->addGestureRecognizer(pan);
    scrollView->addGestureRecognizer(
        std::make_shared<UITapGestureRecognizer>(forward(&CanvasPanelView::handleTapScrollWithGesture)));
    canvasView->addGestureRecognizer(
        std::make_shared<UITapGestureRecognizer>(forward(&CanvasPanelView::handleTapWithGesture)));
    canvasView->addGestureRecognizer(
        std::make_shared<UILongPressGestureRecognizer>(forward(&CanvasPanelView::handleLongTapWithGesture)));
}

void CanvasPanelView::setupMagnifier() {
    magnifyingView = std::make_shared<MagnifyingView>(topMagnifierFrame);
    magnifyingView->setHidden(true);
    addSubview(magnifyingView);
}

CGFloat CanvasPanelView::fitScale() const {
    const CGSize picture = image->size();
    const CGSize area = scrollView->bounds().size;
    return std::min(area.width / picture.width, area.height / picture.height);
}

void CanvasPanelView::fitImage(bool animated, CGFloat availableWidth, CGFloat availableHeight) {
    if (!image) return;
    const CGSize picture = image->size();
    const CGFloat fit = std::min(availableWidth / picture.width, availableHeight / picture.height);
    scrollView->minimumZoomScale = fit / minZoomScaleFactor;
    scrollView->maximumZoomScale = maxZoomScaleFactor;
    if (animated) {
        std::shared_ptr<UIScrollView> zooming = scrollView;
        UIView::animate(0.3, [zooming, fit] { zooming->setZoomScale(fit); });
    } else {
        scrollView->setZoomScale(fit);
    }
    if (auto screen = containerViewDelegate.lock()) screen->setFitButtonActive(false);
}

void CanvasPanelView::fitToScreen() {
    if (!scrollView) fatalError("CanvasPanelView: fitToScreen before set-up");
    fitImage(true, scrollView->bounds().size.width, scrollView->bounds().size.height);
    updateBrushSize(static_cast<float>(scrollView->zoomScale()));
}

void CanvasPanelView::centerContent() {
    const CGRect area = scrollView->bounds();
    const CGRect content = canvasView->frame();
    const CGFloat horizontal = std::max<CGFloat>(0, area.size.width - content.size.width);
    const CGFloat vertical = std::max<CGFloat>(0, area.size.height - content.size.height);
    scrollView->setContentInset({vertical / 2, horizontal / 2, vertical / 2, horizontal / 2});
    // Keep the offset inside the new inset range so that a small picture really sits centred.
    const CGPoint lowest = scrollView->minimumContentOffset();
    const CGPoint highest = scrollView->maximumContentOffset();
    const CGPoint offset = scrollView->contentOffset();
    scrollView->setContentOffset({std::clamp(offset.x, lowest.x, highest.x), std::clamp(offset.y, lowest.y, highest.y)});
}

void CanvasPanelView::handleZoom() {
    if (!image) return;
    const CGFloat fit = fitScale();
    const CGFloat relative = scrollView->zoomScale() / fit;
    // The cap re-enters this callback through the scroll view, which reports the capped zoom;
    // the figure measured before the cap would make the badge show a zoom the picture never has.
    if (relative > kMaxRelativeZoom) {
        scrollView->setZoomScale(kMaxRelativeZoom * fit);
        return;
    }
    Log::print("Zoom: " + decimal(relative * 100));
    if (auto screen = containerViewDelegate.lock()) screen->zoomDidChange(static_cast<float>(relative * 100));
}

float CanvasPanelView::mapRange(float a, float b, float c, float d, float value) {
    return c + (value - a) * (d - c) / (b - a);
}

float CanvasPanelView::brushSizeForImage(float normalizedSize) {
    if (!image) return 0;
    const CGSize picture = image->size();
    const float shorter = static_cast<float>(std::min(picture.width, picture.height));
    return mapRange(0, 1, minScale, maxScale, normalizedSize) * shorter;
}

void CanvasPanelView::updateBrushSize(float zoom) {
    if (!image || !scrollView) return;
    const float factor = static_cast<float>(fitScale()) / minZoomScaleFactor / zoom;
    if (!drawingView) return;
    drawingView->brushSizeInPixel = brushSizeForImage(normalizedBrushSize) * factor;
    drawingView->resizeCloneStampReference();
    drawingView->setLassoBorderWidth(20 * factor);
}

void CanvasPanelView::setBrushSize(float normalizedSize) {
    if (!scrollView) fatalError("CanvasPanelView: setBrushSize before set-up");
    normalizedBrushSize = normalizedSize;
    updateBrushSize(static_cast<float>(scrollView->zoomScale()));
}

void CanvasPanelView::restoreImageAndMask(const UIImageRef& picture, const UIImageRef& mask) {
    if (!drawingView) return;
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

std::shared_ptr<UIView> CanvasPanelView::viewForZooming(UIScrollView& /*scrollView*/) { return canvasView; }

void CanvasPanelView::scrollViewWillBeginZooming(UIScrollView& /*scrollView*/, UIView* /*view*/) {
    if (auto screen = containerViewDelegate.lock()) {
        screen->setFitButtonActive(true);
        screen->setZoomLabelVisible(true);
    }
}

void CanvasPanelView::scrollViewDidZoom(UIScrollView& /*scrollView*/) {
    if (auto screen = containerViewDelegate.lock()) screen->dismissHints();
    centerContent();
    if (drawingView && drawingView->cloneStampReferenceView) drawingView->cloneStampReferenceView->setHidden(true);
    handleZoom();
}

void CanvasPanelView::scrollViewDidEndZooming(UIScrollView& /*scrollView*/, UIView* /*view*/, CGFloat scale) {
    updateBrushSize(static_cast<float>(scale));
    if (auto screen = containerViewDelegate.lock()) screen->setZoomLabelVisible(false);
}

void CanvasPanelView::placeMagnifier() {
    if (magnifyingView)
        LoupePlacement::place(*magnifyingView, topMagnifierFrame, bounds().size.width, currentTouchLocation);
}

void CanvasPanelView::avoidMagnifier() {
    LoupePlacement::avoid(magnifyingView, topMagnifierFrame, bounds().size.width, currentTouchLocation);
}

void CanvasPanelView::drawMagnifier(const std::shared_ptr<MTLTexture>& texture, double x, double y, float widthScale,
                                    float heightScale) {
    if (!magnifyingView || !drawingView || !texture) return;
    float size = 0;
    if (drawingView->isLasso) {
        size = drawingView->lassoBorderWidth() * 10;
    } else {
        if (!drawingView->brushSizeInPixel) fatalError("CanvasPanelView: the loupe needs a brush size");
        size = *drawingView->brushSizeInPixel;
    }
    magnifyingView->setHidden(false);
    magnifyingView->drawMagnified(texture, x, y, widthScale, heightScale, size);
}

void CanvasPanelView::hideMagnifier() {
    if (magnifyingView) magnifyingView->setHidden(true);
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
