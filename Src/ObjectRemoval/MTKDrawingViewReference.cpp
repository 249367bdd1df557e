// The clone-stamp reference marker of the canvas: shown, placed and typed with the tool,
// moved by tap and drag, and, for the Texture type, a box resized by its edges and corners.

#include <cstdio>

#include "Platform/Foundation/Log.h"
#include "Platform/UIKit/UIGestureRecognizer.h"
#include "Platform/UIKit/UIImageView.h"
#include "Src/ObjectRemoval/MTKDrawingView.h"
#include "Src/Rendering/CloneStampDrawer.h"

namespace {
using CloneStampType = CloneStampModel::CloneStampType;

constexpr double kTextureBoxSide = 300;
constexpr double kTextureBoxMin = 150;
constexpr double kTextureBoxMax = 450;

CGRect centred(const CGPoint& center, double width, double height) {
    return {center.x - width / 2, center.y - height / 2, width, height};
}

// Both limits are allowed, so 150 and 450 pass. A side dragged past its opposite gives a negative
// length and fails too.
bool withinTextureBoxLimits(double side) { return side >= kTextureBoxMin && side <= kTextureBoxMax; }
}  // namespace

std::string MTKDrawingView::describe(const CGPoint& point) {
    char text[80];
    std::snprintf(text, sizeof text, "(%g, %g)", point.x, point.y);
    return text;
}

// Makes the marker's present place the starting point for what follows: its centre and frame go
// into the model, while the old touch start and the drawer's cached reference texture are dropped.
// Without a marker it returns before asking for the model or the drawer.
void MTKDrawingView::finishReferenceMove() {
    if (!cloneStampReferenceView) return;
    CloneStampModel& model = required(cloneStampModel, "clone-stamp model");
    model.referencePointInitialLocation = cloneStampReferenceView->center();
    model.referencePointInitialBox = cloneStampReferenceView->frame();
    model.touchPointInitialLocation.reset();
    required(cloneStampDrawer, "clone-stamp drawer").cloneStampReferenceTextureForTypeTexture = nullptr;
}

// The marker is created on the first show and only hidden afterwards; hiding before that creates
// nothing. Each show sets the image and size for the current type again and moves the marker back
// to the middle of the visible area, so an earlier position is lost.
void MTKDrawingView::showCloneStampReference(bool show) {
    if (show) {
        CloneStampModel& model = required(cloneStampModel, "clone-stamp model");
        if (!cloneStampReferenceView) {
            // Without a brush size the marker starts with no extent. Classic and SlideBack keep it
            // so until a size is set; Texture gets its fixed box below.
            const double side = brushSizeInPixel.value_or(0);
            cloneStampReferenceView = std::make_shared<UIImageView>(CGRect{0, 0, side, side});
            cloneStampReferenceView->setImage(UIImage::named("Classic"));
            addSubview(cloneStampReferenceView);
        }
        switch (model.type) {
            case CloneStampType::Classic:
                resizeCloneStampReference();
                cloneStampReferenceView->setImage(UIImage::named("Classic"));
                break;
            case CloneStampType::SlideBack:
                resizeCloneStampReference();
                cloneStampReferenceView->setImage(UIImage::named("Slide-back"));
                break;
            case CloneStampType::Texture:
                cloneStampReferenceView->setImage(UIImage::named("Texture"));
                // Each show returns the box to 300 by 300, whatever size it was dragged to before.
                cloneStampReferenceView->setFrame(
                    centred(cloneStampReferenceView->center(), kTextureBoxSide, kTextureBoxSide));
                break;
        }
        // Centred in the visible part of the canvas: the middle of the panel's scroll view.
        std::shared_ptr<UIView> canvas = superview();
        std::shared_ptr<UIView> visible = canvas ? canvas->superview() : nullptr;
        if (!visible) fatalError("MTKDrawingView: the canvas is not inside a scroll view");
        // A scroll view's bounds move with its content offset, so the middle follows scrolling:
        // bounds of (200, 100, 400, 600) give (400, 400), which is then converted into this view's
        // coordinates.
        const CGRect area = visible->bounds();
        const CGPoint center = convertFrom(CGPoint{area.midX(), area.midY()}, visible.get());
        cloneStampReferenceView->setCenter(center);
        model.referencePointInitialLocation = center;
        model.referencePointInitialBox = cloneStampReferenceView->frame();
        finishReferenceMove();
    }
    if (cloneStampReferenceView) cloneStampReferenceView->setHidden(!show);
}

void MTKDrawingView::resizeCloneStampReference() {
    if (!cloneStampReferenceView) return;
    if (drawingMode_ != OperationType::restore) cloneStampReferenceView->setHidden(false);
    // The Texture box has its own size, set by dragging its sides, so a brush change must not
    // overwrite it.
    if (cloneStampModel && cloneStampModel->type == CloneStampType::Texture) return;
    if (!brushSizeInPixel) return;
    const double side = *brushSizeInPixel;
    // Grows or shrinks around the centre: side 40 at centre (100, 100) gives (80, 80, 40, 40).
    cloneStampReferenceView->setFrame(centred(cloneStampReferenceView->center(), side, side));
}

// A type with no clone-stamp counterpart returns before anything changes. The three others show
// the marker again, which also moves it back to the middle of the visible area.
void MTKDrawingView::setCloneStampType(ModelType type) {
    CloneStampModel& model = required(cloneStampModel, "clone-stamp model");
    switch (type) {
        case ModelType::classic: model.type = CloneStampType::Classic; break;
        case ModelType::slideBack: model.type = CloneStampType::SlideBack; break;
        case ModelType::texture: model.type = CloneStampType::Texture; break;
        default: return;
    }
    showCloneStampReference(true);
    required(cloneStampDrawer, "clone-stamp drawer").cloneStampReferenceTextureForTypeTexture = nullptr;
}

// A tap dismisses the owner's hints with whichever tool is active, but moves the marker only for
// clone stamp.
void MTKDrawingView::handleTap(UIGestureRecognizer& gesture) {
    if (auto owner = loadModelTypeDelegate.lock()) owner->dismissMirrorAndHints();
    if (drawingMode_ != OperationType::cloneStamp || !cloneStampReferenceView) return;
    const CGPoint location = gesture.location(this);
    cloneStampReferenceView->setCenter(location);
    required(cloneStampModel, "clone-stamp model").referencePointInitialLocation = location;
    finishReferenceMove();
}

void MTKDrawingView::handleLongPress(UIGestureRecognizer& gesture) {
    auto owner = loadModelTypeDelegate.lock();
    if (owner) owner->dismissMirrorAndHints();
    if (drawingMode_ != OperationType::cloneStamp || !cloneStampReferenceView) return;
    // A long press reports several states; acting on the first alone opens the popup once per
    // press.
    if (gesture.state() != UIGestureRecognizerState::began) return;
    const CGRect marker = cloneStampReferenceView->frame();
    if (!marker.contains(gesture.location(this))) return;
    const CGRect rect = convertTo(marker, canvasPanelCoordinateSpace.lock().get());
    if (owner) owner->showCloneTypePicker(required(cloneStampModel, "clone-stamp model").type, rect);
}

// The marker jumps to the finger, then follows it as a drag while isReferencePointMoving is set. A
// marker must exist, because placeMarker uses it without a check.
void MTKDrawingView::pickUpMarker(const CGPoint& point) {
    placeMarker(point);
    required(cloneStampModel, "clone-stamp model").touchPointInitialLocation.reset();
    isReferencePointMoving = true;
}

// Moves the view and the model together, and drops the cached reference texture because it was
// taken for the old place.
void MTKDrawingView::placeMarker(const CGPoint& center) {
    CloneStampModel& model = required(cloneStampModel, "clone-stamp model");
    cloneStampReferenceView->setCenter(center);
    model.referencePointInitialLocation = center;
    model.referencePointInitialBox = cloneStampReferenceView->frame();
    required(cloneStampDrawer, "clone-stamp drawer").cloneStampReferenceTextureForTypeTexture = nullptr;
}

// The grab zone is a ring from 0.6 to 2 times the box size, so the border can be caught from
// either side. For a box from 0 to 300 on both axes, it lies between -150 to 450 outside and 60 to
// 240 inside: (20, 150) grabs, (150, 150) does not.
bool MTKDrawingView::grabsTextureBoxBorder(const CGPoint& point) const {
    const CGRect box = cloneStampReferenceView->frame();
    const CGPoint center{box.midX(), box.midY()};
    const CGRect outer = centred(center, 2 * box.width(), 2 * box.height());
    const CGRect inner = centred(center, 0.6 * box.width(), 0.6 * box.height());
    return outer.contains(point) && !inner.contains(point);
}

// The first call of a drag only picks the handle and leaves the frame alone; later calls resize
// with it. The handle stays locked even if the finger crosses into another zone, and nothing here
// sets it back to 0 for the next drag.
void MTKDrawingView::moveReferencePoint(const CGPoint& point) {
    if (!cloneStampReferenceView) return;
    const CGRect box = cloneStampReferenceView->frame();
    const CGPoint c = cloneStampReferenceView->center();
    Log::print("loc " + describe(point) + " origin " + describe(c));
    if (typeForClassic != 0) {
        resizeTextureBox(typeForClassic, point);
        return;
    }
    const double w = box.width();
    const double h = box.height();
    // Side bands are tried before corners, the horizontal one first. For a 300 box centred at
    // (300, 300), it spans y 210 to 390, so (450, 300) picks 2, the right side. (300, 150) falls
    // in the vertical band and picks 3, the top, while (160, 160) is in neither and picks 5, the
    // top left corner.
    if (centred(c, 4 * w, 0.6 * h).contains(point))
        typeForClassic = point.x > c.x ? 2 : 1;
    else if (centred(c, 0.6 * w, 4 * h).contains(point))
        typeForClassic = point.y > c.y ? 4 : 3;
    else if (point.x <= c.x && point.y <= c.y)
        typeForClassic = 5;
    else if (point.x >= c.x && point.y >= c.y)
        typeForClassic = 6;
    else if (point.x <= c.x && point.y >= c.y)
        typeForClassic = 7;
    else
        typeForClassic = 8;
}

void MTKDrawingView::resizeTextureBox(int handle, const CGPoint& point) {
    if (!cloneStampReferenceView) return;
    const CGRect box = cloneStampReferenceView->frame();
    const double x = point.x;
    const double y = point.y;
    // Which sides follow the finger; the opposite sides stay.
    const bool left = handle == 1 || handle == 5 || handle == 7;
    const bool right = handle == 2 || handle == 6 || handle == 8;
    const bool top = handle == 3 || handle == 5 || handle == 8;
    const bool bottom = handle == 4 || handle == 6 || handle == 7;
    if (!(left || right || top || bottom)) return;
    CGRect resized = box.standardized();
    // With a box from x 0 to 300, dragging the left side to 50 gives x 50 and width 250, so the
    // right side stays at 300. The top case below starts from this result, which lets a corner
    // move both sides.
    if (left) resized = {x, resized.origin.y, box.maxX() - x, resized.size.height};
    if (right) resized.size.width = x - box.minX();
    if (top) resized = {resized.origin.x, y, resized.size.width, box.maxY() - y};
    if (bottom) resized.size.height = y - box.minY();
    // Checked before the frame is set, and only along the dragged directions. If one direction of
    // a corner drag is out of range, the whole step is dropped and the box keeps its last size.
    if ((left || right) && !withinTextureBoxLimits(resized.size.width)) return;
    if ((top || bottom) && !withinTextureBoxLimits(resized.size.height)) return;
    cloneStampReferenceView->setFrame(resized);
}
