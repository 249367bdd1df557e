#pragma once
// The UIKit image contexts: a per-thread stack of current contexts, each flipped so
// that callers draw with the origin at the top left and y down, in points.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/CoreGraphics/CGContext.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UIImage.h"

// scale 0 means the main screen's scale. An empty size pushes no context.
void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, CGFloat scale);
void UIGraphicsBeginImageContext(CGSize size);
// The top of this thread's stack, or nullptr.
CGContextRef UIGraphicsGetCurrentContext();
// nullptr unless the current context is an image context.
UIImageRef UIGraphicsGetImageFromCurrentImageContext();
void UIGraphicsEndImageContext();
// Any context (for example a layer's backing) may be made current for UIKit drawing.
void UIGraphicsPushContext(const CGContextRef& context);
void UIGraphicsPopContext();

struct UIGraphicsImageRendererFormat {
    CGFloat scale = 1;
    bool opaque = false;
    // The screen's scale, not opaque.
    static UIGraphicsImageRendererFormat defaultFormat();
    static UIGraphicsImageRendererFormat preferred() { return defaultFormat(); }
};

class UIGraphicsImageRendererContext {
public:
    explicit UIGraphicsImageRendererContext(CGContextRef context, CGFloat scale);
    const CGContextRef& cgContext() const { return context_; }
    UIImageRef currentImage() const;
    void fill(const CGRect& rect);
    void fill(const CGRect& rect, CGBlendMode mode);
    void stroke(const CGRect& rect);
    void clip(const CGRect& rect);

private:
    CGContextRef context_;
    CGFloat scale_;
};

class UIGraphicsImageRenderer {
public:
    explicit UIGraphicsImageRenderer(CGSize size,
                                     UIGraphicsImageRendererFormat format = UIGraphicsImageRendererFormat::defaultFormat());
    using Actions = std::function<void(UIGraphicsImageRendererContext&)>;
    // nullptr for an empty size; the context is current while the actions run.
    UIImageRef image(const Actions& actions) const;
    std::optional<Data> pngData(const Actions& actions) const;
    std::optional<Data> jpegData(CGFloat compressionQuality, const Actions& actions) const;
    const UIGraphicsImageRendererFormat& format() const { return format_; }

private:
    CGSize size_;
    UIGraphicsImageRendererFormat format_;
};

// The string drawing of the platform: one line, the point is the top left of the line box.
CGSize sizeOfText(const std::string& text, const UIFont& font);
void drawText(const std::string& text, CGPoint at, const UIFont& font, const UIColor& color);
