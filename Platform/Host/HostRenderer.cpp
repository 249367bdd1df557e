#include "Platform/Host/HostRenderer.h"

#include "Platform/CoreGraphics/CGContext.h"
#include "Platform/QuartzCore/CALayer.h"
#include "Platform/QuartzCore/CARenderer.h"
#include "Platform/UIKit/UIWindow.h"

HostRenderer::HostRenderer(int width, int height, double scale)
    : width_(width), height_(height), scale_(scale), pixels_(static_cast<std::size_t>(width) * height * 4) {
    context_ = CGContext::create(pixels_.data(), width_, height_, 8, bytesPerRow(), kCGImageAlphaPremultipliedLast);
}

HostRenderer::~HostRenderer() = default;

bool HostRenderer::render(const std::shared_ptr<UIWindow>& window, bool force) {
    if (!context_) return false;
    if (window) window->layoutIfNeeded();
    const std::uint64_t change = CALayer::changeCount();
    const bool animating = CALayer::runningAnimationCount() > 0;
    if (!force && !animating && change == lastChange_ && window.get() == lastWindow_) return false;
    lastChange_ = change;
    lastWindow_ = window.get();

    std::fill(pixels_.begin(), pixels_.end(), std::uint8_t{0});
    for (std::size_t i = 3; i < pixels_.size(); i += 4) pixels_[i] = 255;
    if (window && !window->isHidden()) {
        context_->saveGState();
        // Views draw in a y-down space of points.
        context_->translateBy(0, height_);
        context_->scaleBy(scale_, -scale_);
        CARenderer::render(*window->layer(), context_);
        context_->restoreGState();
    }
    ++frames_;
    return true;
}

CGImageRef HostRenderer::image() const { return CGImage::create(width_, height_, pixels_.data(), bytesPerRow()); }
