/*
 * Drives a Metal-backed view from a display link: each tick, unless isPaused or
 * enableSetNeedsDisplay is set, runs draw, which goes to the delegate if one is alive and to
 * drawFrame otherwise. Within a frame currentDrawable keeps handing back one drawable, which draw
 * lets go at its end. Frame and bounds changes report a new drawable size to the delegate.
 */
#include "Platform/MetalKit/MTKView.h"

#include "Platform/QuartzCore/CADisplayLink.h"

MTKView::MTKView(const CGRect& frame, std::shared_ptr<MTLDevice> device)
    : UIView(frame, std::make_shared<CAMetalLayer>()) {
    metalLayer().device = std::move(device);
    // The link outlives no view: the destructor invalidates it before this goes away.
    displayLink_ = CADisplayLink::create([this](CADisplayLink&) {
        if (!isPaused && !enableSetNeedsDisplay) draw();
    });
    displayLink_->preferredFramesPerSecond = preferredFramesPerSecond;
    displayLink_->addToRunLoop();
}

MTKView::~MTKView() { displayLink_->invalidate(); }

std::shared_ptr<CAMetalDrawable> MTKView::currentDrawable() {
    if (!currentDrawable_) currentDrawable_ = metalLayer().nextDrawable();
    return currentDrawable_;
}

void MTKView::draw() {
    if (auto observer = delegate.lock()) {
        observer->drawInMTKView(*this);
    } else {
        drawFrame();
    }
    currentDrawable_ = nullptr;  // the next frame asks the layer again
}

void MTKView::didMoveToWindow() {
    UIView::didMoveToWindow();
    displayLink_->setPaused(!window());
}

void MTKView::setFrame(const CGRect& frame) {
    // Read before the base class applies the frame: an unset drawable size follows the bounds, so
    // the old value would be gone afterwards.
    const CGSize old = drawableSize();
    UIView::setFrame(frame);
    sizeChanged(old);
}

void MTKView::setBounds(const CGRect& bounds) {
    const CGSize old = drawableSize();
    UIView::setBounds(bounds);
    sizeChanged(old);
}

void MTKView::sizeChanged(const CGSize& oldSize) {
    const CGSize size = drawableSize();
    if (size == oldSize) return;
    if (auto observer = delegate.lock()) observer->drawableSizeWillChange(*this, size);
}
