/*
 * Turns pan, pinch and rotation into steps on the overlay's transformation in the shared project.
 * Each handler lets noteEdit inform the delegate, applies what the recogniser has measured since
 * the last callback, and then resets the recogniser, so the next callback again carries only a
 * difference. The delegate and a project with an overlay must be set before the first touch, since
 * a gesture that finds either missing ends in fatalError.
 */
#include "Src/BlurAndDoubleExposure/DoubleExpoGestureView.h"

#include <algorithm>

#include "Platform/Foundation/Log.h"
#include "Platform/UIKit/UIPanGestureRecognizer.h"
#include "Platform/UIKit/UITwoFingerGestureRecognizer.h"

DoubleExpoGestureView::DoubleExpoGestureView(const CGRect& frame) : UIView(frame) {}

void DoubleExpoGestureView::setupGestures() {
    // shared_from_this needs an owning shared_ptr, so this cannot run from the constructor. The
    // closures lock a weak pointer, and a callback that outlives the view does nothing.
    std::weak_ptr<DoubleExpoGestureView> weak = std::static_pointer_cast<DoubleExpoGestureView>(shared_from_this());
    auto me = std::static_pointer_cast<UIGestureRecognizerDelegate>(std::static_pointer_cast<DoubleExpoGestureView>(shared_from_this()));
    auto pan = std::make_shared<UIPanGestureRecognizer>([weak](UIGestureRecognizer& g) {
        if (auto self = weak.lock()) self->handlePanWithGesture(static_cast<UIPanGestureRecognizer&>(g));
    });
    auto pinch = std::make_shared<UIPinchGestureRecognizer>([weak](UIGestureRecognizer& g) {
        if (auto self = weak.lock()) self->handlePinchWithGesture(static_cast<UIPinchGestureRecognizer&>(g));
    });
    auto rotation = std::make_shared<UIRotationGestureRecognizer>([weak](UIGestureRecognizer& g) {
        if (auto self = weak.lock()) self->handleRotateWithGesture(static_cast<UIRotationGestureRecognizer&>(g));
    });
    for (const std::shared_ptr<UIGestureRecognizer>& recognizer :
         std::initializer_list<std::shared_ptr<UIGestureRecognizer>>{pan, pinch, rotation}) {
        recognizer->delegate = me;
        addGestureRecognizer(recognizer);
    }
}

// A began state is reported but not applied, and ended or cancelled states do neither; the
// handlers still reset the recogniser, so what it measured then is dropped.
bool DoubleExpoGestureView::noteEdit(UIGestureRecognizerState state) {
    if (state != UIGestureRecognizerState::began && state != UIGestureRecognizerState::changed) return false;
    auto target = delegate.lock();
    if (!target) fatalError("DoubleExpoGestureView: a gesture without a delegate");
    target->gestureViewDidEdit();
    return state == UIGestureRecognizerState::changed;
}

TransformationModel& DoubleExpoGestureView::placement() {
    if (!projectModel || !projectModel->overlayImageModel)
        fatalError("DoubleExpoGestureView: a gesture without a project or an overlay");
    return *projectModel->overlayImageModel->transformation;
}

void DoubleExpoGestureView::handlePanWithGesture(UIPanGestureRecognizer& gesture) {
    if (noteEdit(gesture.state())) {
        const CGPoint t = gesture.translation(this);
        const CGSize size = projectModel ? projectModel->imageSize() : CGSize{1, 1};
        auto target = delegate.lock();
        const double zoom = target ? target->canvasZoomScale() : 1.0;
        // With a photo 1000 pixels wide and a zoom of 0.5, a drag of 50 points gives 50 / 500 /
        // 0.5 = 0.2 units, which is 100 photo pixels.
        TransformationModel& model = placement();
        // Points on screen to clip-space units of the photo: its width is 2 units.
        model.translation.width += t.x / (size.width / 2) / zoom;
        // Subtracted because y grows downwards on screen and upwards in clip space.
        model.translation.height -= t.y / (size.height / 2) / zoom;
    }
    gesture.setTranslation(CGPoint{0, 0}, this);
}

void DoubleExpoGestureView::handlePinchWithGesture(UIPinchGestureRecognizer& gesture) {
    if (noteEdit(gesture.state())) {
        TransformationModel& model = placement();
        const double f = gesture.scale();
        // A scale of 4.0 pinched by 1.5 would be 6.0 and is held at 5.0. As the recogniser
        // restarts from 1, pinching back takes effect at once.
        model.scale.width = std::max(kMinimumScale, std::min(kMaximumScale, model.scale.width * f));
        model.scale.height = std::max(kMinimumScale, std::min(kMaximumScale, model.scale.height * f));
    }
    gesture.setScale(1);
}

void DoubleExpoGestureView::handleRotateWithGesture(UIRotationGestureRecognizer& gesture) {
    // The platform turns clockwise positive; the overlay counts counter-clockwise.
    if (noteEdit(gesture.state())) placement().rotation -= gesture.rotation();
    gesture.setRotation(0);
}
