/*
 * Stacks four picture layers and lets gestures move, scale and turn the two set layers as one. The
 * layers are created on the first layout, and until then every gesture and update call leaves the
 * picture alone. Pictures stored earlier are picked up by that first layout. Pan, pinch and
 * rotation write the same centre and transform changes to the back and front layers, so the two
 * halves of a set stay aligned.
 */
#include "Src/Spiral/SpiralEditingView.h"

#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UIPanGestureRecognizer.h"
#include "Platform/UIKit/UIPinchGestureRecognizer.h"
#include "Platform/UIKit/UIRotationGestureRecognizer.h"
#include "Src/Inference/HumanSeperated.h"

namespace {

std::shared_ptr<UIImageView> makeLayerView(const CGRect& bounds) {
    auto view = std::make_shared<UIImageView>(bounds);
    view->setContentMode(UIViewContentMode::scaleAspectFit);
    view->setUserInteractionEnabled(false);
    return view;
}

bool isActive(UIGestureRecognizerState state) {
    return state == UIGestureRecognizerState::began || state == UIGestureRecognizerState::changed;
}

}  // namespace

SpiralEditingView::SpiralEditingView(const CGRect& frame) : UIView(frame) {}

void SpiralEditingView::layoutSubviews() {
    UIView::layoutSubviews();
    if (isInitialized) return;
    // The layers are built once, at the bounds of this first pass. Building them again would
    // discard the user's placement of the set.
    isInitialized = true;
    const CGRect frame = bounds();
    mainPickedImageView = makeLayerView(frame);
    spiralBackImageView = makeLayerView(frame);
    humanSeperatedImageView = makeLayerView(frame);
    spiralFrontImageView = makeLayerView(frame);
    // The order of adding is the stacking order: the person must come after the back picture and
    // before the front one.
    for (const auto& view : {mainPickedImageView, spiralBackImageView, humanSeperatedImageView, spiralFrontImageView})
        addSubview(view);
    setImages();
    layer()->setMasksToBounds(true);
}

void SpiralEditingView::setImages() {
    // Without a photo nothing is filled in, not even the set layers.
    if (!currentImage || !mainPickedImageView) return;
    mainPickedImageView->setImage(currentImage);
    spiralBackImageView->setImage(spiralBackImage);
    humanSeperatedImageView->setImage(HumanSeperated::shared().humanSeperatedImage);
    layer()->setMasksToBounds(true);
    spiralFrontImageView->setImage(spiralFrontImage);
}

void SpiralEditingView::updateSpiralImages() {
    if (!spiralBackImageView) return;
    spiralBackImageView->setImage(spiralBackImage);
    spiralFrontImageView->setImage(spiralFrontImage);
}

void SpiralEditingView::setSpiralHidden(bool hidden) {
    if (!spiralFrontImageView) return;
    spiralFrontImageView->setHidden(hidden);
    spiralBackImageView->setHidden(hidden);
}

void SpiralEditingView::handlePan(UIPanGestureRecognizer& gesture) {
    if (!spiralBackImageView) return;
    if (gesture.state() == UIGestureRecognizerState::began) {
        // The translation is counted from the start of the drag, so it is added to the centre held
        // here: from x 100, a translation of 30 and then 50 gives 130 and then 150. A candidate
        // outside the photo is dropped, leaving the set at its last accepted place.
        initialCenter = spiralBackImageView->center();
    } else if (gesture.state() == UIGestureRecognizerState::changed) {
        const CGPoint translation = gesture.translation(this);
        const CGPoint candidate{initialCenter.x + translation.x, initialCenter.y + translation.y};
        const CGRect area = mainPickedImageView->bounds();
        // Left and top edges inside, right and bottom edges outside.
        if (candidate.x >= 0 && candidate.x < area.size.width && candidate.y >= 0 && candidate.y < area.size.height) {
            spiralBackImageView->setCenter(candidate);
            spiralFrontImageView->setCenter(candidate);
        }
    }
}

void SpiralEditingView::handlePinch(UIPinchGestureRecognizer& gesture) {
    if (spiralBackImageView && isActive(gesture.state())) {
        const CGFloat scale = currentScale * gesture.scale();
        // Both limits are exclusive. At a current scale of 4, a step of 1.2 gives 4.8 and is
        // applied; a step of 1.5 gives 6 and is ignored, so the scale stays 4.
        if (scale > kMinimumScale && scale < kMaximumScale) {
            const auto transform = spiralBackImageView->transform().scaledBy(gesture.scale(), gesture.scale());
            spiralBackImageView->setTransform(transform);
            spiralFrontImageView->setTransform(transform);
            currentScale = scale;
        }
    }
    // Resetting makes the next reading relative to this one, even after a refused step. Without
    // it, readings of 1.1 and then 1.2 would multiply to 1.32 instead of ending at 1.2.
    gesture.setScale(1);
}

void SpiralEditingView::handleRotate(UIRotationGestureRecognizer& gesture) {
    if (!spiralBackImageView || !isActive(gesture.state())) return;
    spiralBackImageView->setTransform(spiralBackImageView->transform().rotated(gesture.rotation()));
    spiralFrontImageView->setTransform(spiralFrontImageView->transform().rotated(gesture.rotation()));
    // The angle is added to the transform at each step, so it must restart from zero or earlier
    // turns would be counted again.
    gesture.setRotation(0);
}
