/*
 * Composes the pictures for the layers behind and in front of the person from the frame asset and
 * the gradient. Changes of gradient or inversion store their input and go through updateLayers,
 * which picks the state; an asset change does the same unless it selects the no-frame state. The
 * states share the placed frame, which is cached per asset. The layer views exist only after the
 * first layout, so the code that touches them checks for them first. Gestures change only the
 * person view's centre and transform and never recompose a picture.
 */
#include "Src/Portrait/PortraitEditingView.h"

#include "Platform/Foundation/Log.h"
#include "Platform/QuartzCore/CAGradientLayer.h"
#include "Platform/UIKit/UIGraphics.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UIPanGestureRecognizer.h"
#include "Platform/UIKit/UIPinchGestureRecognizer.h"
#include "Platform/UIKit/UIRotationGestureRecognizer.h"
#include "Src/Extensions/ImageContext.h"
#include "Src/Extensions/UIImageExtensions.h"
#include "Src/Inference/HumanSeperated.h"
#include "Src/Portrait/PortraitAssetModel.h"
#include "Src/Portrait/PortraitColorModel.h"

namespace {

UIImageRef transparentImage() {
    auto image = UIImage::named("TransparentImage");
    if (!image) fatalError("TransparentImage is missing from the bundle");
    return image;
}

std::shared_ptr<UIImageView> makeLayerView(const CGRect& bounds, bool aspectFit) {
    auto view = std::make_shared<UIImageView>(bounds);
    if (aspectFit) view->setContentMode(UIViewContentMode::scaleAspectFit);
    view->setUserInteractionEnabled(false);
    return view;
}

}  // namespace

PortraitEditingView::PortraitEditingView(const CGRect& frame) : UIView(frame) {}

void PortraitEditingView::layoutSubviews() {
    UIView::layoutSubviews();
    // The layers are built once, from the bounds of the first layout; later layouts leave their
    // frames, and the person's position and scale, untouched.
    if (isInitialized) return;
    isInitialized = true;
    buildLayers();
}

void PortraitEditingView::buildLayers() {
    const CGRect frame = bounds();
    backgroundView = makeLayerView(frame, false);
    portraitBackImageView = makeLayerView(frame, true);
    humanSeperatedImageView = makeLayerView(frame, true);
    portraitFrontImageView = makeLayerView(frame, true);
    portraitFrontImageView->setClipsToBounds(true);
    // The order of adding is the stacking order: background, back frame, person, front frame. The
    // person has to lie between the two frame layers for the front one to cover it.
    for (const auto& view : {backgroundView, portraitBackImageView, humanSeperatedImageView, portraitFrontImageView})
        addSubview(view);
    portraitMaskImage = UIImage::named("portraitAsset_1");
    updateLayers();
    layer()->setMasksToBounds(true);
    // The shared separation result is read once, here, so it has to be ready before the first
    // layout.
    humanSeperatedImageView->setImage(HumanSeperated::shared().humanSeperatedImage);
    maskImage = HumanSeperated::shared().maskImage;
}

void PortraitEditingView::setInversed(bool inversed) {
    isStateInversed = inversed;
    updateLayers();
}

void PortraitEditingView::updateLayers() {
    if (isStateInversed)
        applyInversedState();
    else
        applyNormalState();
}

// The cache is keyed on the identity of the asset image, not its contents. Without an asset the
// result is null, and the state methods then leave the images in the layers as they were.
UIImageRef PortraitEditingView::placedFrame() {
    if (!portraitMaskImage) return nullptr;
    if (portraitMaskImage == placedFrom_ && portraitResizeImage) return portraitResizeImage;
    portraitResizeImage = compositeInFrameRect(*portraitMaskImage, *transparentImage());
    // A failed composition clears the key, so the next call tries again instead of taking the
    // failure for a cached frame.
    placedFrom_ = portraitResizeImage ? portraitMaskImage : nullptr;
    return portraitResizeImage;
}

// Before the first layout there are no layers: the state is kept and composed then.
void PortraitEditingView::applyNormalState() {
    if (!backgroundView) return;
    backgroundView->setHidden(false);
    auto frame = placedFrame();
    if (!frame) return;
    if (!whiteImage_) whiteImage_ = makeGradientImage(UIColor::white(), UIColor::white(), bounds());
    backgroundView->setImage(whiteImage_);
    portraitBackImageView->setImage(makeBackImage(frame));
    portraitFrontImageView->setImage(makeFrontImage(frame, false));
}

// Here the gradient is the background itself and the back layer shows the frame unmasked; in the
// normal state the background is white and the gradient sits in the back layer. A null gradient
// simply clears the background image.
void PortraitEditingView::applyInversedState() {
    if (!backgroundView) return;
    backgroundView->setHidden(false);
    auto frame = placedFrame();
    if (!frame) return;
    backgroundView->setImage(gradientViewImage);
    portraitBackImageView->setImage(frame);
    portraitFrontImageView->setImage(makeFrontImage(frame, true));
}

void PortraitEditingView::applyNoneState() {
    if (!backgroundView) return;
    auto frame = placedFrame();
    if (!frame) return;
    // The background is hidden only once a frame is known to exist, so a missing asset does not
    // leave the old frame without its background. The other two states show it again.
    backgroundView->setHidden(true);
    portraitBackImageView->setImage(frame);
    portraitFrontImageView->setImage(frame);
}

void PortraitEditingView::setGradient(const PortraitColorModel& model) {
    auto gradient = model.getGradientLayer(CGRect{{0, 0}, {1000, 1000}});
    // The gradient is rendered to a picture once per choice, and inversion and asset changes reuse
    // it. If a colour is missing the picture is blank but not null, so the compositions still run.
    gradientViewImage = imageFromLayer(*gradient, gradient->bounds());
    updateLayers();
}

void PortraitEditingView::setAsset(const PortraitAssetModel& model) {
    portraitMaskImage = model.getAssetImage();
    // Index 0 is the no-frame choice. It is not remembered here: a later setGradient or
    // setInversed goes through updateLayers and brings the background back.
    if (model.indexNo == 0)
        applyNoneState();
    else
        updateLayers();
}

// Only the size of the rectangle counts, not its origin. A failed context is fatal, so callers can
// use the result without a null check.
UIImageRef PortraitEditingView::imageFromLayer(CALayer& source, const CGRect& rect) {
    auto image = drawImageInContext(rect.size, 1, [&] { source.render(UIGraphicsGetCurrentContext()); });
    if (!image) fatalError("PortraitEditingView: no picture context for the gradient");
    return image;
}

UIImageRef PortraitEditingView::makeGradientImage(const UIColorRef& first, const UIColorRef& second, const CGRect& rect) {
    auto gradient = CAGradientLayer::layer();
    gradient->setFrame(rect);
    gradient->colors = {first->cgColor(), second->cgColor()};
    return imageFromLayer(*gradient, rect);
}

// Composes in two passes, the second working on the first one's result, then crops to the frame's
// own size. Null from a missing gradient or a failed step reaches the back layer and clears it.
UIImageRef PortraitEditingView::makeBackImage(const UIImageRef& frame) {
    if (!gradientViewImage || !frame) return nullptr;
    auto outside = maskedComposite(*frame, 0, gradientViewImage);
    if (!outside) return nullptr;
    auto inside = maskedComposite(*outside, 0, gradientViewImage);
    if (!inside) return nullptr;
    const CGSize size = frame->size();
    return cropped(*inside, CGRect{{0, 0}, size});
}

// Builds the cover that lies over the person. The gradient is required for the white variant too,
// so no cover appears before the first gradient is set.
UIImageRef PortraitEditingView::makeFrontImage(const UIImageRef& frame, bool gradientVariant) {
    if (!gradientViewImage || !frame) return nullptr;
    auto around = gradientVariant ? maskedComposite(*frame, 0, gradientViewImage) : maskedComposite(*frame, 1, nullptr);
    if (!around) return nullptr;
    const CGSize size = frame->size();
    // Only the lower half is kept, so the person can rise above the shape at the top but is
    // covered outside it further down. A 1000 by 1000 frame is cut to the strip from y 500 to
    // 1000.
    auto lowerHalf = cropped(*around, CGRect{{0, size.height / 2}, {size.width, size.height / 2}});
    if (!lowerHalf) return nullptr;
    auto base = UIImage::named("TransparentImage");
    if (!base) return nullptr;
    return overlaid(*lowerHalf, *base);
}

void PortraitEditingView::handlePan(UIPanGestureRecognizer& gesture) {
    if (!humanSeperatedImageView || !backgroundView) return;
    if (gesture.state() == UIGestureRecognizerState::began) {
        initialCenter = humanSeperatedImageView->center();
    } else if (gesture.state() == UIGestureRecognizerState::changed) {
        const CGPoint translation = gesture.translation(this);
        // The translation counts from the start of the gesture, so it is added to the centre
        // stored at the start and not to the current one. From centre 500, a translation of -520
        // gives -20, which is outside the area: the person stays at its last accepted position
        // until the finger comes back in range.
        const CGPoint candidate{initialCenter.x + translation.x, initialCenter.y + translation.y};
        const CGRect area = backgroundView->bounds();
        // Left and top edges inside, right and bottom edges outside.
        if (candidate.x >= area.origin.x && candidate.x < area.origin.x + area.size.width &&
            candidate.y >= area.origin.y && candidate.y < area.origin.y + area.size.height)
            humanSeperatedImageView->setCenter(candidate);
    }
}

void PortraitEditingView::handlePinch(UIPinchGestureRecognizer& gesture) {
    const auto state = gesture.state();
    if (humanSeperatedImageView && (state == UIGestureRecognizerState::began || state == UIGestureRecognizerState::changed)) {
        // The gesture's scale is a step since the last event, because it is reset below. At a
        // current scale of 1.8, a step of 1.2 would give 2.16, above the maximum, so neither the
        // transform nor currentScale changes and the two stay in agreement.
        const CGFloat scale = currentScale * gesture.scale();
        if (scale > kMinimumScale && scale < kMaximumScale) {
            humanSeperatedImageView->setTransform(humanSeperatedImageView->transform().scaledBy(gesture.scale(), gesture.scale()));
            currentScale = scale;
        }
    }
    // The reset also follows a refused step; otherwise refused factors would pile up and the user
    // would have to pinch back through them before anything moved.
    gesture.setScale(1);
}

void PortraitEditingView::handleRotate(UIRotationGestureRecognizer& gesture) {
    const auto state = gesture.state();
    if (!humanSeperatedImageView) return;
    if (state != UIGestureRecognizerState::began && state != UIGestureRecognizerState::changed) return;
    humanSeperatedImageView->setTransform(humanSeperatedImageView->transform().rotated(gesture.rotation()));
    // The turn is already in the transform, so it is cleared here. Without this, readings of 0.1
    // and then 0.2 would turn the person by 0.3 instead of 0.2.
    gesture.setRotation(0);
}
