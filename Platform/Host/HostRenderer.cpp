/*
 * Keeps one pixel buffer from frame to frame and brings it up to date in place. A frame lays out
 * the window, collects the damaged areas and scroll moves, shifts the moved pixels, then clears
 * and redraws the other areas. needsFrame tests the same conditions beforehand without changing
 * the remembered window, hidden flag or walk time.
 */
#include "Platform/Host/HostRenderer.h"

#include "Platform/CoreGraphics/CGContext.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/QuartzCore/CADamage.h"
#include "Platform/QuartzCore/CALayer.h"
#include "Platform/QuartzCore/CARenderer.h"
#include "Platform/UIKit/UIWindow.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// The context draws straight into pixels_, so the vector must not be resized while the context
// lives.
HostRenderer::HostRenderer(int width, int height, double scale)
    : width_(width), height_(height), scale_(scale), pixels_(static_cast<std::size_t>(width) * height * 4) {
    context_ = CGContext::create(pixels_.data(), width_, height_, 8, bytesPerRow(), kCGImageAlphaPremultipliedLast);
}

HostRenderer::~HostRenderer() = default;

bool HostRenderer::attributeCheckDue(double now) const {
    // A negative lastWalk_ means no walk yet, and a clock that went back also makes the check due.
    // After a walk at 10.0 the next is due at 10.25.
    return lastWalk_ < 0 || now - lastWalk_ >= kAttributeCheckInterval || now < lastWalk_;
}

bool HostRenderer::needsFrame(const std::shared_ptr<UIWindow>& window) const {
    const bool hidden = !window || window->isHidden();
    return window.get() != lastWindow_ || hidden != lastHidden_ || CADamage::pending() ||
           attributeCheckDue(RunLoop::main().now());
}

bool HostRenderer::render(const std::shared_ptr<UIWindow>& window, bool force) {
    // Emptied before any return, so a call that draws nothing leaves no damage from an earlier
    // frame.
    damage_.clear();
    if (!context_) return false;
    // Layout comes before the damage test, so that changes it makes to layers can count in this
    // frame.
    if (window) window->layoutIfNeeded();
    const CGRect screen{0, 0, static_cast<CGFloat>(width_), static_cast<CGFloat>(height_)};
    const bool hidden = !window || window->isHidden();
    const bool full = force || window.get() != lastWindow_ || hidden != lastHidden_;
    // Kept only to compare addresses; it does not keep the window alive.
    lastWindow_ = window.get();
    lastHidden_ = hidden;
    const double now = RunLoop::main().now();
    if (!full && !CADamage::pending() && !attributeCheckDue(now)) return false;
    // Set even if the walk finds nothing, or the check would stay due at every call.
    lastWalk_ = now;
    // Views draw in a y-down space of points.
    const CGAffineTransform toDevice = CGAffineTransform::scale(scale_, scale_);
    std::vector<CGRect> areas;
    std::vector<CADamage::Move> moves;
    // A full frame asks for no moves, as the whole screen is redrawn anyway.
    if (!hidden)
        areas = CADamage::collect(*window->layer(), toDevice, screen, full ? nullptr : &moves);
    else CADamage::discard();
    if (full) areas = {screen};
    if (areas.empty() && moves.empty()) return false;

    // Shifting must come before drawing, while the buffer still holds the last frame's pixels.
    for (const CADamage::Move& move : moves) {
        shift(move);
        areas.push_back(move.area);  // to present; drawing it again gives the same pixels
    }

    // The moved areas are the last entries and are skipped: with two damaged areas and one move,
    // only 0 and 1 are drawn.
    for (std::size_t i = 0; i + moves.size() < areas.size(); ++i) {
        const CGRect& area = areas[i];
        clear(area);
        if (hidden) continue;
        context_->saveGState();
        // Flips the y axis: at scale 2 and height 100, y = 10 lands at 100 - 20 = 80 from the
        // bottom, which is row 20 from the top.
        context_->translateBy(0, height_);
        context_->scaleBy(scale_, -scale_);
        CARenderer::renderOnScreen(*window->layer(), context_, area);
        context_->restoreGState();
    }
    damage_ = std::move(areas);
    ++frames_;
    return true;
}

// Moves the pixels of a scrolled layer; those moved out of its area are dropped.
void HostRenderer::shift(const CADamage::Move& move) {
    const int x0 = static_cast<int>(move.area.minX()), x1 = static_cast<int>(move.area.maxX());
    const int y0 = static_cast<int>(move.area.minY()), y1 = static_cast<int>(move.area.maxY());
    // Limits the source columns to those that land inside the area: for columns 0 to 100 and dx =
    // 10, columns 0 to 89 move to 10 to 99.
    const int from = std::max(x0, x0 - move.dx), to = std::min(x1, x1 - move.dx);
    if (to <= from || std::abs(move.dy) >= y1 - y0) return;
    const std::size_t bytes = static_cast<std::size_t>(to - from) * 4;
    auto copyRow = [&](int y) {
        // Source and target overlap in the same row when dy is 0, hence memmove.
        std::memmove(pixels_.data() + bytesPerRow() * (y + move.dy) + (from + move.dx) * 4,
                     pixels_.data() + bytesPerRow() * y + from * 4, bytes);
    };
    // Rows are taken before they are written over.
    if (move.dy > 0)
        for (int y = y1 - 1 - move.dy; y >= y0; --y) copyRow(y);
    else
        for (int y = y0 - move.dy; y < y1; ++y) copyRow(y);
}

// Opaque black under the window, as the display shows where nothing is drawn.
void HostRenderer::clear(const CGRect& area) {
    const int x0 = static_cast<int>(area.minX()), x1 = static_cast<int>(area.maxX());
    // Without this, a negative width would turn into a huge row size.
    if (x1 <= x0) return;
    const std::uint8_t black[4] = {0, 0, 0, 255};
    std::vector<std::uint8_t> row(static_cast<std::size_t>(x1 - x0) * 4);
    for (std::size_t i = 0; i < row.size(); i += 4) std::memcpy(&row[i], black, 4);
    for (int y = static_cast<int>(area.minY()); y < static_cast<int>(area.maxY()); ++y)
        std::memcpy(pixels_.data() + bytesPerRow() * y + static_cast<std::size_t>(x0) * 4, row.data(), row.size());
}

CGImageRef HostRenderer::image() const { return CGImage::create(width_, height_, pixels_.data(), bytesPerRow()); }
