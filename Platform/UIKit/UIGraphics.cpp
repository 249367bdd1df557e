/*
 * Makes bitmap contexts for drawing in points with y down, and turns them into images. The free
 * functions and the renderer share one stack per thread, whose top is the context that drawText
 * uses. Image contexts are pushed and popped by the Begin and End functions, borrowed ones by Push
 * and Pop, and the renderer pushes its own context while its actions run.
 */
#include "Platform/UIKit/UIGraphics.h"

#include <cmath>

#include "Platform/CoreGraphics/CGImageCodec.h"
#include "Platform/UIKit/UIScreen.h"

namespace {

struct Entry {
    CGContextRef context;
    // Decides which function may remove the entry: End takes image contexts, Pop the others. The
    // scale and opacity are read just for image contexts.
    bool imageContext;
    CGFloat scale;
    bool opaque;
};

// Each thread draws into its own stack of contexts.
thread_local std::vector<Entry> stack;

// Pixels for a length in points; 0 when out of range (no context is made then).
int pixels(CGFloat points, CGFloat scale) {
    // A hair of tolerance keeps 100 points at 3x from becoming 301 pixels.
    const CGFloat count = std::ceil(points * scale - 1e-9);
    // Parts of a pixel round up, so 10.1 points at 3x (30.3) take 31 pixels. Above 1048576 pixels,
    // or for NaN, the comparisons fail and the result is 0.
    return count >= 1 && count <= 1 << 20 ? static_cast<int>(count) : 0;
}

// A y-down context in points over a fresh bitmap; nullptr for an empty size.
CGContextRef makeImageContext(CGSize size, bool opaque, CGFloat scale) {
    // Written as negated comparisons so that NaN is rejected along with zero and negative values.
    if (!(size.width > 0) || !(size.height > 0) || !(scale > 0)) return nullptr;
    const int w = pixels(size.width, scale), h = pixels(size.height, scale);
    if (w == 0 || h == 0) return nullptr;
    auto context = CGContext::create(nullptr, w, h, 8, 0, kCGImageAlphaPremultipliedLast);
    if (!context) return nullptr;
    if (opaque) {
        // Filled before the transform is set, so the rectangle is in pixels and covers the
        // rounded-up edges as well.
        context->setFillColor(CGColor::black());
        context->fill(CGRect(0, 0, w, h));
    }
    // Maps (x, y) to (scale * x, h - scale * y). For 50 points of height at 2x, h is 100: the top
    // left (0, 0) lands at (0, 100) and (10, 10) at (20, 80).
    context->concatenate({scale, 0, 0, -scale, 0, static_cast<CGFloat>(h)});
    return context;
}

UIImageRef imageOf(const CGContext& context, CGFloat scale, bool opaque) {
    CGImageRef image = context.makeImage();
    if (!image) return nullptr;
    if (opaque) {
        // No alpha channel: whatever is partly transparent shows the black beneath.
        std::vector<std::uint8_t> bytes(image->data(), image->data() + image->bytesPerRow() * image->height());
        // Alpha is the last of each pixel's four bytes. The colours are already multiplied by it,
        // so raising it alone gives the blend over black: (100, 0, 0, 128) becomes (100, 0, 0,
        // 255).
        for (std::size_t i = 3; i < bytes.size(); i += 4) bytes[i] = 255;
        image = CGImage::create(image->width(), image->height(), std::move(bytes));
    }
    return UIImage::create(image, scale, UIImageOrientation::up);
}

// Negative scales also fall back to the main screen's.
CGFloat resolvedScale(CGFloat scale) { return scale > 0 ? scale : UIScreen::main()->scale(); }

}  // namespace

void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, CGFloat scale) {
    scale = resolvedScale(scale);
    if (CGContextRef context = makeImageContext(size, opaque, scale)) stack.push_back({context, true, scale, opaque});
}

void UIGraphicsBeginImageContext(CGSize size) { UIGraphicsBeginImageContextWithOptions(size, false, 1); }

CGContextRef UIGraphicsGetCurrentContext() { return stack.empty() ? nullptr : stack.back().context; }

UIImageRef UIGraphicsGetImageFromCurrentImageContext() {
    if (stack.empty() || !stack.back().imageContext) return nullptr;
    // The context stays on the stack, so drawing can go on and a later call gives a newer image.
    return imageOf(*stack.back().context, stack.back().scale, stack.back().opaque);
}

void UIGraphicsEndImageContext() {
    // Does nothing when a pushed context is on top, so End cannot remove what
    // UIGraphicsPushContext added; UIGraphicsPopContext mirrors this.
    if (!stack.empty() && stack.back().imageContext) stack.pop_back();
}

void UIGraphicsPushContext(const CGContextRef& context) {
    if (context) stack.push_back({context, false, 1, false});
}

void UIGraphicsPopContext() {
    if (!stack.empty() && !stack.back().imageContext) stack.pop_back();
}

UIGraphicsImageRendererFormat UIGraphicsImageRendererFormat::defaultFormat() {
    return {UIScreen::main()->scale(), false};
}

UIGraphicsImageRendererContext::UIGraphicsImageRendererContext(CGContextRef context, CGFloat scale)
    : context_(std::move(context)), scale_(scale) {}

UIImageRef UIGraphicsImageRendererContext::currentImage() const { return imageOf(*context_, scale_, false); }

void UIGraphicsImageRendererContext::fill(const CGRect& rect) { context_->fill(rect); }

void UIGraphicsImageRendererContext::fill(const CGRect& rect, CGBlendMode mode) {
    // Saving and restoring the state confines the blend mode to this one fill.
    context_->saveGState();
    context_->setBlendMode(mode);
    context_->fill(rect);
    context_->restoreGState();
}

void UIGraphicsImageRendererContext::stroke(const CGRect& rect) { context_->stroke(rect); }

void UIGraphicsImageRendererContext::clip(const CGRect& rect) { context_->clip(rect); }

UIGraphicsImageRenderer::UIGraphicsImageRenderer(CGSize size, UIGraphicsImageRendererFormat format)
    : size_(size), format_(format) {}

UIImageRef UIGraphicsImageRenderer::image(const Actions& actions) const {
    const CGFloat scale = resolvedScale(format_.scale);
    CGContextRef context = makeImageContext(size_, format_.opaque, scale);
    if (!context) return nullptr;
    // The context is current while the actions run, and stops being so on every path.
    struct Current {
        // Marked as not an image context, so a UIGraphicsEndImageContext inside the actions cannot
        // pop it. The actions must balance their own pushes, since the destructor removes whatever
        // is on top.
        explicit Current(const CGContextRef& c) { stack.push_back({c, false, 1, false}); }
        ~Current() { stack.pop_back(); }
    } current(context);
    UIGraphicsImageRendererContext rendererContext(context, scale);
    if (actions) actions(rendererContext);
    return imageOf(*context, scale, format_.opaque);
}

std::optional<Data> UIGraphicsImageRenderer::pngData(const Actions& actions) const {
    // Each call renders afresh and so runs the actions again; the same holds for jpegData.
    UIImageRef result = image(actions);
    return result ? result->pngData() : std::nullopt;
}

std::optional<Data> UIGraphicsImageRenderer::jpegData(CGFloat compressionQuality, const Actions& actions) const {
    UIImageRef result = image(actions);
    return result ? result->jpegData(compressionQuality) : std::nullopt;
}

CGSize sizeOfText(const std::string& text, const UIFont& font) { return font.sizeOfText(text); }

void drawText(const std::string& text, CGPoint at, const UIFont& font, const UIColor& color) {
    CGContextRef context = UIGraphicsGetCurrentContext();
    if (!context) return;
    context->saveGState();
    context->setFillColor(color.cgColor());
    // The context draws from the baseline, which lies one ascender below the top of the line: a
    // top at y 10 with an ascender of 12 puts it at 22.
    context->drawText(text, {at.x, at.y + font.ascender()}, font.cgFont(), font.pointSize());
    context->restoreGState();
}
