/*
 * Keeps the state of one painting canvas and turns touch points into brush stamps. A stroke goes
 * from advanceStroke, which cuts the move into even steps, to stampMask, which hands them to the
 * mask drawer. Changes reach the screen through markPresent or markPresentWhole, which raise
 * needsPresent_ for drawInMTKView to act on.
 */
#include "Src/Rendering/MTKPaintingView.h"

#include <algorithm>
#include <cmath>

#include "Src/ObjectRemoval/DrawingViewDelegate.h"
#include "Src/Rendering/BasicDrawer.h"
#include "Src/Rendering/MaskDrawer.h"
#include "Src/Rendering/RenderingResources.h"

MTKPaintingView::MTKPaintingView(const CGRect& frame, std::shared_ptr<MTLDevice> device, const char* name)
    : MTKView(frame, std::move(device)), resources(RenderingResources::shared()), name_(name) {
    // One drawable pixel per point: touches are texture pixels.
    setContentScaleFactor(1);
}

MTKPaintingView::~MTKPaintingView() { Log::print("DrawingView:: Deallocate"); }

void MTKPaintingView::missing(const char* what) const { fatalError(std::string(name_) + ": missing " + what); }

float MTKPaintingView::required(const std::optional<float>& value, const char* what) const {
    if (!value) missing(what);
    return *value;
}

void MTKPaintingView::layoutSubviews() {
    MTKView::layoutSubviews();
    if (initialized) return;
    // Set before setupCanvas, so a layout pass triggered from within it does not set up the canvas
    // twice.
    initialized = true;
    setupCanvas();
    recordViewSize();
}

void MTKPaintingView::recordViewSize() {
    width = frame().size.width;
    widthOffset = 1 / *width;
    height = frame().size.height;
    heightOffset = 1 / *height;
}

void MTKPaintingView::setLassoMode(bool lasso) { isLasso = lasso; }

int MTKPaintingView::stampCount(double distance, float brushSize) {
    // Capped before the conversion, so a huge segment or a tiny brush cannot overflow.
    const double perFifth = std::min(distance / static_cast<double>(brushSize) * 5, 50.0);
    // With a brush of 40, a distance of 300 gives 37.5 and so 37 stamps, 100 gives 12 raised to
    // 25, and 1000 gives 50. The lower bound also keeps advanceStroke from dividing by zero.
    return std::min(std::max(static_cast<int>(perFifth), 25), 50);
}

MTKPaintingView::StrokeSegment MTKPaintingView::advanceStroke(const CGPoint& point, float size) {
    // The first point of a stroke is its own predecessor: both steps are 0 and the 25 stamps fall
    // on one spot. lastDrawPoint has to be reset between strokes, or the next one is joined to the
    // last.
    if (!lastDrawPoint) lastDrawPoint = point;
    const CGPoint last = *lastDrawPoint;
    const double dx = point.x - last.x;
    const double dy = point.y - last.y;
    // The longer axis counts, not the diagonal: a move of 300 across and 100 down is measured as
    // 300.
    const int count = stampCount(std::max(std::fabs(dx), std::fabs(dy)), size);
    // The end point is the first stamp of the next segment.
    lastDrawPoint = point;
    return {last, dx / count, dy / count, count};
}

void MTKPaintingView::stampMask(MaskDrawer& mask, StrokeSegment segment, float size) {
    const OperationType tool = *drawingMode_;
    mask.beginStroke();
    for (int i = 0; i < segment.count; ++i)
        mask.drawBrushStamp(tool, segment.from.x + i * segment.stepX, segment.from.y + i * segment.stepY, size);
    mask.endStroke();
}

void MTKPaintingView::magnify(const std::shared_ptr<MTLTexture>& texture, const CGPoint& point) {
    if (auto loupe = customDelegate.lock()) {
        loupe->avoidMagnifier();
        loupe->drawMagnifier(texture, point.x, point.y, static_cast<float>(widthOffset.value_or(0)),
                             static_cast<float>(heightOffset.value_or(0)));
    }
}

void MTKPaintingView::markPresent(const CGRect& area) {
    presenter_.changed(area);
    needsPresent_ = true;
}

void MTKPaintingView::markPresentWhole() {
    presenter_.changedWhole();
    needsPresent_ = true;
}

void MTKPaintingView::drawInMTKView(MTKView& /*view*/) {
    // An unchanged view texture is on screen already.
    if (!finalViewTexture || !needsPresent_) return;
    std::shared_ptr<CAMetalDrawable> drawable = currentDrawable();
    // needsPresent_ is still set here, so the next frame tries again.
    if (!drawable) return;
    needsPresent_ = false;
    const std::shared_ptr<MTLTexture>& target = drawable->texture();
    // One texel per pixel at full opacity: a copy of what changed is what the quad draw gives.
    if (target->width() == finalViewTexture->width() && target->height() == finalViewTexture->height())
        return presenter_.present(finalViewTexture, drawable, metalLayer(), *resources.commandQueue);
    // This frame bypasses the presenter, so it is told that everything changed and does not rely
    // on earlier areas when it next presents.
    presenter_.changedWhole();
    required(basicDrawer, "basic drawer").draw(finalViewTexture, target, drawable, {}, {}, nullptr, 1);
}

void MTKPaintingView::drawableSizeWillChange(MTKView& /*view*/, const CGSize& /*size*/) { markPresentWhole(); }
