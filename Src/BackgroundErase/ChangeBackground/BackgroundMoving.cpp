// The change-background screen's gestures: pan, pinch and rotation move, scale and turn the
// person or, once switched, the background.

#include "Src/BackgroundErase/ChangeBackground/BackgroundEditingViewController.h"

#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UIPanGestureRecognizer.h"
#include "Platform/UIKit/UITwoFingerGestureRecognizer.h"
#include "Src/BackgroundErase/ChangeBackground/OverlayView.h"
#include "Src/Shell/Outlet.h"

namespace {

// Both limits are exclusive and apply to a layer's accumulated scale, not to the factor of a
// single pinch.
constexpr double kMinimumScale = 0.2;
constexpr double kMaximumScale = 4;
constexpr const char* kOwner = "BackgroundEditingViewController";

// Returning the base pointer gives both branches of the handlers' conditional expressions one
// type, since canvasView and overlayView point to different classes. A missing layer stops the
// program with its name.
template <typename T>
std::shared_ptr<UIView> requireLayer(const std::shared_ptr<T>& view, const char* name) {
    if (!view) fatalError(std::string(kOwner) + ": " + name + " is missing");
    return view;
}

}  // namespace

void BackgroundEditingViewController::setupGestures() {
    auto container = requireContainer();
    // The handlers hold the screen weakly, because the container keeps the recognizers and a
    // strong capture would tie the screen's lifetime to them.
    std::weak_ptr<BackgroundEditingViewController> weak = self();
    auto delegate = std::static_pointer_cast<UIGestureRecognizerDelegate>(self());
    auto pan = std::make_shared<UIPanGestureRecognizer>([weak](UIGestureRecognizer& recognizer) {
        if (auto s = weak.lock()) s->handlePan(static_cast<UIPanGestureRecognizer&>(recognizer));
    });
    // Exactly one finger, which leaves two-finger touches to the pinch and the rotation.
    pan->minimumNumberOfTouches = 1;
    pan->maximumNumberOfTouches = 1;
    auto pinch = std::make_shared<UIPinchGestureRecognizer>([weak](UIGestureRecognizer& recognizer) {
        if (auto s = weak.lock()) s->handlePinch(static_cast<UIPinchGestureRecognizer&>(recognizer));
    });
    auto rotation = std::make_shared<UIRotationGestureRecognizer>([weak](UIGestureRecognizer& recognizer) {
        if (auto s = weak.lock()) s->handleRotate(static_cast<UIRotationGestureRecognizer&>(recognizer));
    });
    for (const std::shared_ptr<UIGestureRecognizer>& recognizer :
         std::vector<std::shared_ptr<UIGestureRecognizer>>{pan, pinch, rotation}) {
        recognizer->delegate = delegate;
        container->addGestureRecognizer(recognizer);
    }
}

// Answers yes for each pair, so the gestures can overlap. The handlers allow for this by applying
// only the change since their own last update.
bool BackgroundEditingViewController::gestureRecognizer(UIGestureRecognizer&, UIGestureRecognizer&) { return true; }

void BackgroundEditingViewController::toggleMovableImagePressed(UIControl&) {
    // With the None cell chosen there is no background picture to move, so the switch does
    // nothing.
    if (isNoneCellSelected()) return;
    toggleBackgroundSelected();
}

// The three handlers read this flag on each call, so a switch takes effect from their next update.
void BackgroundEditingViewController::toggleBackgroundSelected() {
    isBackgroundSelected = !isBackgroundSelected;
    auto button = requireOutlet(movableImageButton, kOwner, "movableImageButton");
    button->setImage(UIImage::named(isBackgroundSelected ? "activeMovableImage" : "DeactiveMovableImage"),
                     UIControlStateNormal);
}

// The pan moves its layer by the change of translation since its last update, so a pinch
// that starts in between (and records the layer's centre) cannot make the layer jump.
void BackgroundEditingViewController::handlePan(UIPanGestureRecognizer& recognizer) {
    auto layer =
        isBackgroundSelected ? requireLayer(canvasView, "canvasView") : requireLayer(overlayView, "overlayView");
    CGPoint& start = isBackgroundSelected ? initialBackgroundCenter : initialOverlayCenter;
    if (recognizer.state() == UIGestureRecognizerState::began) {
        start = layer->center();
        // Without this reset, the first update of a new pan would subtract the last translation of
        // the previous one.
        lastPanTranslation_ = CGPoint{0, 0};
        return;
    }
    if (recognizer.state() != UIGestureRecognizerState::changed) return;
    // The translation counts from the start of the pan. With a centre at x 100, readings of 10 and
    // then 25 move the layer by 10 and then 15, ending at 125.
    const CGPoint t = recognizer.translation(requireContainer().get());
    const CGPoint centre = layer->center();
    layer->setCenter({centre.x + t.x - lastPanTranslation_.x, centre.y + t.y - lastPanTranslation_.y});
    lastPanTranslation_ = t;
}

void BackgroundEditingViewController::handlePinch(UIPinchGestureRecognizer& recognizer) {
    auto layer =
        isBackgroundSelected ? requireLayer(canvasView, "canvasView") : requireLayer(overlayView, "overlayView");
    double& scale = isBackgroundSelected ? backgroundViewCurrentScale : overlayViewCurrentScale;
    const double factor = recognizer.scale();
    if (recognizer.state() != UIGestureRecognizerState::changed) return;
    const double next = scale * factor;
    // A refused factor is not reset, so it keeps building in the recognizer. At scale 3, a factor
    // of 1.4 would give 4.2 and is dropped; if the fingers close to 1.3, the result of 3.9 is
    // applied in full. Written as a negation, the test also refuses a NaN.
    if (!(next > kMinimumScale && next < kMaximumScale)) return;
    scale = next;
    layer->setTransform(layer->transform().scaledBy(factor, factor));
    // The factor is now part of both the stored scale and the transform, so the next reading must
    // start from 1 or it would be multiplied in twice.
    recognizer.setScale(1);
}

void BackgroundEditingViewController::handleRotate(UIRotationGestureRecognizer& recognizer) {
    auto layer =
        isBackgroundSelected ? requireLayer(canvasView, "canvasView") : requireLayer(overlayView, "overlayView");
    const auto state = recognizer.state();
    if (state != UIGestureRecognizerState::began && state != UIGestureRecognizerState::changed) return;
    // Adds the turn to the current transform, which keeps any pinch already applied. There is no
    // limit on the angle.
    layer->setTransform(layer->transform().rotated(recognizer.rotation()));
    // Without the reset, readings of 0.1 and then 0.2 radians would turn the layer by 0.3 instead
    // of 0.2.
    recognizer.setRotation(0);
}
