/*
 * Builds and drives the double-exposure canvas. setProjectModel stores the project and forces a
 * layout, which runs setupUI to create the Metal canvas, the gesture layer and the display link,
 * all working on the same model. Edits arrive at noteUserAction, which keeps the link alive; each
 * tick redraws, and the link stops once edits pause. The model must be set before the first
 * layout.
 */
#include "Src/BlurAndDoubleExposure/DoubleExpoCanvasContainerView.h"

#include "Platform/Foundation/Log.h"
#include "Platform/QuartzCore/CAAnimation.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIImageView.h"

namespace {
constexpr double kCrossFadeDuration = 1.5;
}

DoubleExpoCanvasContainerView::~DoubleExpoCanvasContainerView() {
    // The run loop can hold the link beyond this view, so dropping the pointer alone would not
    // stop it.
    if (displayLink) displayLink->invalidate();
}

// Without rebuild only this pointer changes: the existing Metal canvas and gesture view keep the
// model they were made with.
void DoubleExpoCanvasContainerView::setProjectModel(std::shared_ptr<DoubleExpoModel> model, bool rebuild) {
    projectModel = std::move(model);
    if (!rebuild) return;
    isUIInitialized = false;
    layoutSubviews();
}

void DoubleExpoCanvasContainerView::setupUI() {
    if (!projectModel) fatalError("DoubleExpoCanvasContainerView: laid out without a project model");
    // Must be set before setupMetalCanvas, which dereferences it for the photo's frame.
    canvasSize = projectModel->imageSize();
    CanvasContainerView::setupUI();
    setupMetalCanvas();
    setupGestureView();
    startDisplayLink();
}

void DoubleExpoCanvasContainerView::setupMetalCanvas() {
    auto canvas = std::make_shared<DoubleExpoMetalCanvasView>(projectModel);
    doubleExpoMetalCanvasView = canvas;
    canvas->setAlpha(0);
    containerView->addSubview(canvas);
    auto photo = std::make_shared<UIImageView>(CGRect{{0, 0}, *canvasSize});
    photo->setImage(projectModel->originalImageModel->image);
    photo->setBackgroundColor(UIColor::white());
    photo->setAlpha(1);
    // Added after the canvas, the photo lies on top and hides it until the fade starts.
    containerView->addSubview(photo);
    // Touches stay off for the whole fade. The completion turns them on again through a weak
    // pointer, so the animation does not keep a closed editor alive.
    if (auto owner = delegate.lock()) owner->setUserInteraction(false);
    std::weak_ptr<DoubleExpoCanvasContainerView> weak = std::static_pointer_cast<DoubleExpoCanvasContainerView>(shared());
    UIView::animate(kCrossFadeDuration, [canvas, photo] {
        canvas->setAlpha(1);
        photo->setAlpha(0);
    }, [weak, photo](bool) {
        photo->removeFromSuperview();
        auto self = weak.lock();
        if (!self) return;
        if (auto owner = self->delegate.lock()) owner->setUserInteraction(true);
    });
}

void DoubleExpoCanvasContainerView::setupGestureView() {
    gestureView = std::make_shared<DoubleExpoGestureView>(bounds());
    gestureView->setupGestures();
    gestureView->delegate = std::static_pointer_cast<DoubleExpoGestureViewDelegate>(
        std::static_pointer_cast<DoubleExpoCanvasContainerView>(shared()));
    gestureView->projectModel = projectModel;
    addSubview(gestureView);
}

void DoubleExpoCanvasContainerView::startDisplayLink() {
    // Ends a running link first, so two links never redraw the same canvas.
    stopDisplayLink();
    // Counts the start as an action; with an old time the first tick would stop the link at once.
    lastActionOccurred = CACurrentMediaTime();
    std::weak_ptr<DoubleExpoCanvasContainerView> weak = std::static_pointer_cast<DoubleExpoCanvasContainerView>(shared());
    displayLink = CADisplayLink::create([weak](CADisplayLink& link) {
        if (auto self = weak.lock()) self->displayLinkDidFire();
        else link.invalidate();
    });
    displayLink->addToRunLoop();
}

void DoubleExpoCanvasContainerView::stopDisplayLink() {
    if (displayLink) displayLink->invalidate();
    displayLink = nullptr;
}

void DoubleExpoCanvasContainerView::noteUserAction() {
    // A stopped link is started anew, which also records the time.
    if (!displayLink) return startDisplayLink();
    lastActionOccurred = CACurrentMediaTime();
}

void DoubleExpoCanvasContainerView::displayLinkDidFire() {
    // The redraw below still runs on the tick that stops the link, so the last edit is shown.
    // After an action at 10.0 s, a tick at 10.4 keeps going and one at 10.6 draws the final frame.
    if (CACurrentMediaTime() - lastActionOccurred > refreshDurationAfterAnyAction) stopDisplayLink();
    redraw();
}

void DoubleExpoCanvasContainerView::redraw() {
    if (doubleExpoMetalCanvasView) doubleExpoMetalCanvasView->draw();
}

void DoubleExpoCanvasContainerView::overlayEdited() {
    setGestureEnabled(true);
    // Needed even after the call above, which does nothing before the gesture layer exists.
    noteUserAction();
}

void DoubleExpoCanvasContainerView::setGestureEnabled(std::optional<bool> enabled) {
    // The become-active observer can get here before the first layout made the layer.
    if (!gestureView) return;
    // An explicit value applies to this call only and leaves shouldGestureEnable as it was.
    const bool flag = enabled.value_or(shouldGestureEnable);
    gestureView->setUserInteractionEnabled(flag);
    if (flag) startDisplayLink();
    else stopDisplayLink();
}

UIImageRef DoubleExpoCanvasContainerView::renderedImage() {
    if (!doubleExpoMetalCanvasView) fatalError("DoubleExpoCanvasContainerView: no Metal canvas to render");
    return doubleExpoMetalCanvasView->renderedImage();
}

UIImageRef DoubleExpoCanvasContainerView::compareImage() {
    if (!projectModel) fatalError("DoubleExpoCanvasContainerView: compare without a project model");
    return projectModel->originalImageModel->image;
}

// Before the scroll view is made, the canvas counts as unzoomed.
double DoubleExpoCanvasContainerView::canvasZoomScale() { return scrollView ? scrollView->zoomScale() : 1.0; }
