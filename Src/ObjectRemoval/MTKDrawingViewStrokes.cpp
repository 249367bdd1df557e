// Stroke painting of the canvas: brush, eraser and quick stamp the mask, the lasso merges its
// outline and polygon into it, clone stamp and restore paint the picture.

#include <algorithm>
#include <cmath>

#include "Platform/Foundation/Log.h"
#include "Platform/UIKit/UIGestureRecognizer.h"
#include "Platform/QuartzCore/CAShapeLayer.h"
#include "Platform/UIKit/UIGraphics.h"
#include "Platform/UIKit/UIImageView.h"
#include "Src/ObjectRemoval/DrawingViewDelegate.h"
#include "Src/ObjectRemoval/LassoView.h"
#include "Src/ObjectRemoval/MTKDrawingView.h"
#include "Src/Rendering/BasicDrawer.h"
#include "Src/Rendering/CloneStampDrawer.h"
#include "Src/Rendering/MTLTextureExtensions.h"
#include "Src/Rendering/MaskDrawer.h"
#include "Src/Rendering/RenderingResources.h"
#include "Src/Rendering/RestoreDrawer.h"

// Turns a pan gesture into painting on the canvas. handlePan decides whether a touch moves the
// texture box or draws, and drawing runs through beginStroke, continueStroke and endStroke, which
// split again between the lasso and the stamped modes. A stamped move becomes one segment, handed
// to the clone, restore or mask painter according to drawingMode_. The clone and restore painters
// gather the painted area in strokeBox_, which endStroke copies into imageTexture, while mask and
// lasso work refreshes the overlay instead. Stamping needs a positive brush size, and
// requiredBrushSize stops the program without one.
float MTKDrawingView::requiredBrushSize() const {
    // Written as a negated comparison so that a NaN size is rejected along with zero and negative
    // ones.
    if (!brushSizeInPixel || !(*brushSizeInPixel > 0)) fatalError("MTKDrawingView: stroke without a brush size");
    return *brushSizeInPixel;
}

// The choice between dragging the texture box and drawing is made when the pan begins, and
// dontDraw carries it through the later states. A finger that leaves the border in mid-drag
// therefore keeps moving the box instead of starting to paint.
void MTKDrawingView::handlePan(UIGestureRecognizer& gesture) {
    const CGPoint location = gesture.location(this);
    switch (gesture.state()) {
        case UIGestureRecognizerState::began:
            if (cloneStampReferenceView && cloneStampModel) {
                if (cloneStampModel->type != CloneStampModel::CloneStampType::Texture) {
                    beginStroke(location);
                } else if (grabsTextureBoxBorder(location)) {
                    dontDraw = true;
                    typeForClassic = 0;
                }
            }
            if (auto owner = loadModelTypeDelegate.lock()) owner->dismissMirrorAndHints();
            if (!dontDraw) beginStroke(location);
            break;
        case UIGestureRecognizerState::changed:
            if (dontDraw)
                moveReferencePoint(location);
            else
                continueStroke(location);
            break;
        case UIGestureRecognizerState::ended:
        case UIGestureRecognizerState::cancelled:
            // A cancelled pan (a call, a system gesture) ends like a lifted finger: the work
            // done so far is kept and the loupe goes away.
            if (dontDraw) {
                Log::print("loc " + describe(location));
                finishReferenceMove();
            } else {
                endStroke(location);
            }
            // Cleared only after the branch above has read it, so the next pan draws unless it
            // grabs the border again.
            dontDraw = false;
            typeForClassic = 0;
            break;
        default: break;
    }
}

void MTKDrawingView::beginStroke(const CGPoint& point) {
    prepareExport();
    if (isLasso) {
        required(lassoView, "lasso view");
        lassoView->beginLasso(point);
    } else {
        // Cleared here and again in endStroke, so that the last point of one stroke does not carry
        // over into the next.
        lastDrawPoint.reset();
        if (drawingMode_ == OperationType::cloneStamp && cloneStampReferenceView &&
            cloneStampReferenceView->frame().contains(point))
            pickUpMarker(point);
    }
    if (auto loupe = customDelegate.lock()) loupe->placeMagnifier();
}

// A stamped stroke skips points outside the bounds, while the lasso takes them as they come. The
// loupe follows the finger in both cases, even where nothing is painted.
void MTKDrawingView::continueStroke(const CGPoint& point) {
    if (isLasso) {
        continueLasso(point);
    } else if (bounds().contains(point)) {
        // While the marker is being moved the finger places it and paints nothing; endStroke
        // clears the flag.
        if (drawingMode_ == OperationType::cloneStamp && isReferencePointMoving)
            placeMarker(point);
        else
            drawStrokeSegment(point);
    }
    magnify(finalViewTexture, point);
}

void MTKDrawingView::endStroke(const CGPoint& /*point*/) {
    if (isLasso) {
        endLasso();
    } else {
        lastDrawPoint.reset();
        if (drawingMode_ == OperationType::cloneStamp && cloneStampModel &&
            cloneStampModel->type == CloneStampModel::CloneStampType::SlideBack) {
            // A SlideBack marker returns to its starting place after each stroke, and the touch
            // origin is forgotten so that the next stroke can set its own. The other types keep
            // both as they are.
            if (cloneStampReferenceView)
                cloneStampReferenceView->setCenter(cloneStampModel->referencePointInitialLocation);
            cloneStampModel->touchPointInitialLocation.reset();
        }
        if ((drawingMode_ == OperationType::cloneStamp || drawingMode_ == OperationType::restore) &&
            !strokeBox_.isNull()) {
            // The painted part of the view becomes the picture that export reads; with an empty
            // mask the view shows the picture untinted, so the rest of it is the picture already.
            const MTLRegion region = MTLRegionMake2D(std::size_t(strokeBox_.minX()), std::size_t(strokeBox_.minY()),
                                                     std::size_t(strokeBox_.width()), std::size_t(strokeBox_.height()));
            required(imageTexture, "picture texture");
            copyTo(finalViewTexture, imageTexture, region);
            exportedPicture_ = nullptr;
        }
        // Emptied for the next stroke, otherwise its box would also cover the area copied just
        // now.
        strokeBox_ = CGRect::null();
    }
    isReferencePointMoving = false;
    if (auto loupe = customDelegate.lock()) loupe->hideMagnifier();
}

// drawingMode_ may be empty. The stroke still advances then, but no painter is called.
void MTKDrawingView::drawStrokeSegment(const CGPoint& point) {
    const StrokeSegment segment = advanceStroke(point, requiredBrushSize());
    if (drawingMode_ == OperationType::cloneStamp)
        paintCloneSegment(segment);
    else if (drawingMode_ == OperationType::restore)
        paintRestoreSegment(segment);
    else if (drawingMode_)
        paintMaskSegment(segment);
}

// Gives the pixels that the stamps of a segment can touch. With from (100, 50), a step of (5, 0),
// 4 stamps and size 20, the last centre is (115, 50) and the reach is 12, so the box runs from
// (88, 38) to (127, 62) before it is clipped to the texture.
CGRect MTKDrawingView::stampsBox(const StrokeSegment& segment, float size) const {
    const CGPoint& last = segment.from;
    // The painters count from 0 to count - 1, so the last centre lies count - 1 steps from the
    // first.
    const CGPoint end{last.x + (segment.count - 1) * segment.stepX, last.y + (segment.count - 1) * segment.stepY};
    const CGRect centres(std::min(last.x, end.x), std::min(last.y, end.y), std::fabs(end.x - last.x),
                         std::fabs(end.y - last.y));
    // Half a stamp around the centres, and a pixel or two for filtering at the stamp's edge.
    const double reach = size / 2.0 + 2;
    return centres.insetBy(-reach, -reach).integral().intersection(wholeTexture());
}

// Brings temporaryTexture level with finalViewTexture by copying just the stale rectangle. The
// copy goes into the caller's command buffer, so it has to be encoded before the stamps that read
// the texture.
void MTKDrawingView::syncTemporaryTexture(const std::shared_ptr<MTLCommandBuffer>& commandBuffer) {
    if (temporaryStale_.isNull()) return;
    const CGRect& stale = temporaryStale_;
    copyTo(finalViewTexture, temporaryTexture,
           MTLRegionMake2D(std::size_t(stale.minX()), std::size_t(stale.minY()), std::size_t(stale.width()),
                           std::size_t(stale.height())),
           commandBuffer);
    temporaryStale_ = CGRect::null();
}

// Reads from temporaryTexture and writes to finalViewTexture, so a stamp cannot pick up paint laid
// down by an earlier stamp of the same segment.
void MTKDrawingView::paintCloneSegment(StrokeSegment segment) {
    required(cloneStampDrawer, "clone-stamp drawer");
    required(cloneStampModel, "clone-stamp model");
    const float size = requiredBrushSize();
    const CGSize canvas = bounds().size;
    std::shared_ptr<MTLCommandBuffer> commandBuffer = resources.commandQueue->makeCommandBuffer();
    // The stamps of one segment read the view as it was before the segment, wherever they read.
    syncTemporaryTexture(commandBuffer);
    for (int i = 0; i < segment.count; ++i) {
        const double x = segment.from.x + i * segment.stepX;
        const double y = segment.from.y + i * segment.stepY;
        const CGPoint source = cloneStampModel->sourcePoint(x, y, canvas.width, canvas.height);
        // Moved for each stamp, so after the loop the marker rests on the source of the last one.
        if (cloneStampReferenceView) cloneStampReferenceView->setCenter(source);
        cloneStampDrawer->draw(*cloneStampModel, temporaryTexture, finalViewTexture, commandBuffer, x, y, size,
                               brushOpacity);
    }
    commandBuffer->commit();
    const CGRect painted = stampsBox(segment, size);
    // The first segment replaces the null box and later ones widen it, so endStroke makes one copy
    // for the whole stroke.
    strokeBox_ = strokeBox_.isNull() ? painted : strokeBox_.unionWith(painted);
    viewTextureChanged(painted);
}

// Follows the same steps as paintCloneSegment, but takes its paint from the original picture and
// needs neither a source point nor a marker.
void MTKDrawingView::paintRestoreSegment(StrokeSegment segment) {
    required(restoreDrawer, "restore drawer");
    const float size = requiredBrushSize();
    const std::shared_ptr<MTLTexture> original = originalTexture();
    std::shared_ptr<MTLCommandBuffer> commandBuffer = resources.commandQueue->makeCommandBuffer();
    syncTemporaryTexture(commandBuffer);
    for (int i = 0; i < segment.count; ++i)
        restoreDrawer->draw(original, temporaryTexture, finalViewTexture, commandBuffer,
                            segment.from.x + i * segment.stepX, segment.from.y + i * segment.stepY, size, brushOpacity);
    commandBuffer->commit();
    const CGRect painted = stampsBox(segment, size);
    strokeBox_ = strokeBox_.isNull() ? painted : strokeBox_.unionWith(painted);
    viewTextureChanged(painted);
}

// Leaves strokeBox_ alone, because mask strokes do not change the picture; only the overlay over
// the stamped pixels is refreshed.
void MTKDrawingView::paintMaskSegment(StrokeSegment segment) {
    MaskDrawer& mask = required(maskDrawer, "mask drawer");
    const float size = requiredBrushSize();
    stampMask(mask, segment, size);
    refreshOverlay(stampsBox(segment, size));
}

void MTKDrawingView::continueLasso(const CGPoint& point) {
    LassoView& lasso = required(lassoView, "lasso view");
    // Read before the new point is added, since afterwards the path's current point would be the
    // new one and the segment would have no length. Without a path there is no earlier point, and
    // nothing is marked yet.
    const std::optional<CGPoint> last =
        lasso.lassoPath ? std::optional<CGPoint>(lasso.lassoPath->currentPoint()) : std::nullopt;
    lasso.addLassoPoint(point);
    lasso.setAlpha(1);
    // The band under the outline is marked while the finger moves: only the new segment's band,
    // since the earlier ones are in the mask already.
    if (!last) return;
    CGPath segment;
    segment.move(*last);
    segment.addLine(point);
    auto band = CAShapeLayer::layer();
    band->setFrame(lasso.bounds());
    band->setPath(segment);
    band->lineWidth = lasso.lassoBorderLineWidth;
    band->strokeColor = lasso.selectionBorderLayer->strokeColor;
    band->fillColor = CGColor::clear();
    band->lineCap = CGLineCap::round;
    band->lineJoin = CGLineJoin::round;
    // The bounding box covers only the centre line, so it grows by half the line width for the
    // stroke and its round caps. A segment from (100, 50) to (140, 50) with width 10 has a box of
    // height 0, which becomes (95, 45) with size 50 x 10.
    refreshOverlay(mergeLassoLayer(
        band, segment.boundingBox().insetBy(-lasso.lassoBorderLineWidth / 2, -lasso.lassoBorderLineWidth / 2)));
}

// Closes the outline, then merges the filled polygons into the mask that already holds the bands.
// clearLasso comes last because the merge still renders the lasso's layers.
void MTKDrawingView::endLasso() {
    LassoView& lasso = required(lassoView, "lasso view");
    lasso.closeLasso();
    // Starts as null, so with no shapes the union stays null, mergeLassoLayer merges nothing and
    // the overlay is not refreshed.
    CGRect polygons = CGRect::null();
    for (const auto& layer : lasso.nonInvertedMask->sublayers())
        if (auto shape = std::dynamic_pointer_cast<CAShapeLayer>(layer); shape && shape->path())
            polygons = polygons.unionWith(shape->path()->boundingBox());
    const CGRect merged = mergeLassoLayer(lasso.nonInvertedMask, polygons);
    lasso.setAlpha(0);
    if (!merged.isNull()) refreshOverlay(merged);
    lasso.clearLasso();
}

// Renders the part of the layer inside the area (picture pixels) and merges it into the same
// part of the mask; the rest of the mask is not touched.
CGRect MTKDrawingView::mergeLassoLayer(const std::shared_ptr<CALayer>& layer, const CGRect& area) {
    const CGRect region = area.integral().intersection(layer->bounds());
    if (region.isNull() || region.isEmpty()) return CGRect::null();
    // Scale 1 makes one bitmap pixel stand for one picture pixel, which lets region.origin serve
    // directly as the place in the mask.
    UIGraphicsBeginImageContextWithOptions(region.size, false, 1);
    UIImageRef picture;
    if (CGContextRef context = UIGraphicsGetCurrentContext()) {
        // Shifts the layer so that the corner of the region falls on the bitmap's origin; the
        // bitmap is only as large as the region.
        context->translateBy(-region.minX(), -region.minY());
        layer->render(context);
        picture = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
    }
    // A null rectangle tells the caller that the mask did not change.
    if (!picture) return CGRect::null();
    required(maskDrawer, "mask drawer").mergeMask(*picture->cgImage(), region.origin, lassoTexture);
    return region;
}
