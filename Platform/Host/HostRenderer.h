#pragma once
// Draws the key window through the layer compositor into an RGBA buffer, and only what changed:
// the union of the old and new places of the layers that changed since the last frame (see
// CADamage). A frame with no change draws nothing.

#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/QuartzCore/CADamage.h"

#include <cstdint>
#include <memory>
#include <vector>

class CGContext;
class UIWindow;

class HostRenderer {
public:
    HostRenderer(int width, int height, double scale);
    ~HostRenderer();

    // Lays the window out and draws what changed (everything when forced or when the window
    // is another one); true when it drew.
    bool render(const std::shared_ptr<UIWindow>& window, bool force = false);

    // Whether render() would draw anything now (a change, an animation, another window, or the
    // periodic check of plain-field attributes being due).
    bool needsFrame(const std::shared_ptr<UIWindow>& window) const;

    int width() const { return width_; }
    int height() const { return height_; }
    // Premultiplied RGBA rows, top first (opaque: the window sits on black).
    const std::uint8_t* pixels() const { return pixels_.data(); }
    std::uint8_t* pixels() { return pixels_.data(); }
    std::size_t bytesPerRow() const { return static_cast<std::size_t>(width_) * 4; }
    CGImageRef image() const;
    std::uint64_t framesDrawn() const { return frames_; }
    // The device rectangles (whole pixels) the last frame drew; the rest kept its pixels.
    const std::vector<CGRect>& lastDamage() const { return damage_; }

    // Seconds between checks of layer attributes kept in plain fields, when no setter
    // reported a change (see CALayer::appearanceDigest).
    static constexpr double kAttributeCheckInterval = 0.25;

private:
    void clear(const CGRect& area);
    void shift(const CADamage::Move& move);
    bool attributeCheckDue(double now) const;

    int width_;
    int height_;
    double scale_;
    std::vector<std::uint8_t> pixels_;
    std::shared_ptr<CGContext> context_;
    const UIWindow* lastWindow_ = nullptr;
    bool lastHidden_ = false;
    double lastWalk_ = -1;
    std::uint64_t frames_ = 0;
    std::vector<CGRect> damage_;
};
