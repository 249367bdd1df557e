#pragma once
// Draws the key window through the layer compositor into an RGBA buffer, only when a layer
// changed or an animation runs since the last frame.

#include "Platform/CoreGraphics/CGImage.h"

#include <cstdint>
#include <memory>
#include <vector>

class CGContext;
class UIWindow;

class HostRenderer {
public:
    HostRenderer(int width, int height, double scale);
    ~HostRenderer();

    // Lays the window out and draws it when needed (or when forced); true when it drew.
    bool render(const std::shared_ptr<UIWindow>& window, bool force = false);

    int width() const { return width_; }
    int height() const { return height_; }
    // Premultiplied RGBA rows, top first (opaque: the window sits on black).
    const std::uint8_t* pixels() const { return pixels_.data(); }
    std::size_t bytesPerRow() const { return static_cast<std::size_t>(width_) * 4; }
    CGImageRef image() const;
    std::uint64_t framesDrawn() const { return frames_; }

private:
    int width_;
    int height_;
    double scale_;
    std::vector<std::uint8_t> pixels_;
    std::shared_ptr<CGContext> context_;
    std::uint64_t lastChange_ = 0;
    const UIWindow* lastWindow_ = nullptr;
    std::uint64_t frames_ = 0;
};
