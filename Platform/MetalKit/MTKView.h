#pragma once
// A view drawn with Metal: its layer is a CAMetalLayer, and while not paused and in a window it
// asks its delegate (or its own draw) for a frame on every display-link tick. A frame that
// presents the picture already shown changes nothing on screen (see CAMetalLayer).

#include <memory>

#include "Platform/Metal/MTLDevice.h"
#include "Platform/MetalKit/CAMetalLayer.h"
#include "Platform/UIKit/UIView.h"

class MTKView;
class CADisplayLink;

class MTKViewDelegate {
public:
    virtual ~MTKViewDelegate() = default;
    virtual void drawInMTKView(MTKView& /*view*/) {}
    virtual void drawableSizeWillChange(MTKView& /*view*/, const CGSize& /*size*/) {}
};

class MTKView : public UIView {
public:
    MTKView(const CGRect& frame, std::shared_ptr<MTLDevice> device);
    ~MTKView() override;

    std::shared_ptr<MTLDevice> device() const { return metalLayer().device; }
    void setDevice(std::shared_ptr<MTLDevice> device) { metalLayer().device = std::move(device); }
    CAMetalLayer& metalLayer() const { return static_cast<CAMetalLayer&>(*layer()); }

    std::weak_ptr<MTKViewDelegate> delegate;
    bool isPaused = false;
    bool enableSetNeedsDisplay = false;
    int preferredFramesPerSecond = 60;
    MTLPixelFormat colorPixelFormat() const { return metalLayer().pixelFormat; }
    void setColorPixelFormat(MTLPixelFormat format) { metalLayer().pixelFormat = format; }
    bool framebufferOnly() const { return metalLayer().framebufferOnly; }
    void setFramebufferOnly(bool only) { metalLayer().framebufferOnly = only; }
    CGSize drawableSize() const { return metalLayer().drawableSize(); }

    // The drawable of the frame being drawn, made on first ask; null when the layer has none.
    std::shared_ptr<CAMetalDrawable> currentDrawable();

    // One frame now: the delegate's drawInMTKView, else drawFrame.
    void draw();
    // Subclasses without a delegate draw here.
    virtual void drawFrame() {}

    void setFrame(const CGRect& frame) override;
    void setBounds(const CGRect& bounds) override;
    // Out of a window the view asks for no frames; back in one, it goes on.
    void didMoveToWindow() override;

private:
    void sizeChanged(const CGSize& oldSize);

    std::shared_ptr<CADisplayLink> displayLink_;
    std::shared_ptr<CAMetalDrawable> currentDrawable_;
};
