#pragma once
// Bitmap drawing context over an owned or a borrowed 8-bit, 4-byte-per-pixel buffer.
//
// Coordinates follow the platform: a plain bitmap context has its origin at the bottom
// left with y up; the UIKit image contexts (UIGraphics.h) install a flip so their
// callers draw with the origin at the top left and y down. Drawing is anti-aliased
// (16 sub-scanlines with exact horizontal coverage) and composited in premultiplied
// colour with the blend mode, global alpha and clip of the graphics state.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/CoreGraphics/CGAffineTransform.h"
#include "Platform/CoreGraphics/CGBitmapInfo.h"
#include "Platform/CoreGraphics/CGColor.h"
#include "Platform/CoreGraphics/CGGradient.h"
#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/CoreGraphics/CGPath.h"

class CGFont;

// Raw values are the platform's.
enum class CGBlendMode : int {
    normal = 0, multiply = 1, screen = 2, overlay = 3, darken = 4, lighten = 5,
    colorDodge = 6, colorBurn = 7, softLight = 8, hardLight = 9, difference = 10, exclusion = 11,
    hue = 12, saturation = 13, color = 14, luminosity = 15,
    clear = 16, copy = 17, sourceIn = 18, sourceOut = 19, sourceAtop = 20,
    destinationOver = 21, destinationIn = 22, destinationOut = 23, destinationAtop = 24,
    xor_ = 25, plusDarker = 26, plusLighter = 27,
};

enum class CGInterpolationQuality { defaultQuality, none, low, medium, high };
enum class CGPathDrawingMode { fill, eoFill, stroke, fillStroke, eoFillStroke };

class CGContext {
public:
    // data == nullptr: the context owns a zeroed buffer. Otherwise it draws into the
    // caller's bytes, which must outlive the context. nullptr for an unsupported layout,
    // a zero size or a bytesPerRow below width * 4.
    static std::shared_ptr<CGContext> create(void* data, int width, int height, std::size_t bitsPerComponent,
                                             std::size_t bytesPerRow, CGBitmapInfo bitmapInfo);
    ~CGContext();
    CGContext(const CGContext&) = delete;
    CGContext& operator=(const CGContext&) = delete;

    int width() const;
    int height() const;
    std::size_t bytesPerRow() const;
    CGBitmapInfo bitmapInfo() const;
    // The bytes in the context's own layout.
    std::uint8_t* data();
    // A copy of the current pixels; nullptr never for a valid context.
    CGImageRef makeImage() const;

    // Graphics state.
    void saveGState();
    void restoreGState();
    void translateBy(CGFloat x, CGFloat y);
    void scaleBy(CGFloat sx, CGFloat sy);
    void rotate(CGFloat angle);
    void concatenate(const CGAffineTransform& t);
    CGAffineTransform ctm() const;
    // User space to device pixels (origin top left, y down); includes the base flip.
    CGAffineTransform userToDevice() const;

    void setFillColor(const CGColor& color);
    void setStrokeColor(const CGColor& color);
    void setLineWidth(CGFloat width);
    void setLineCap(CGLineCap cap);
    void setLineJoin(CGLineJoin join);
    void setMiterLimit(CGFloat limit);
    void setLineDash(CGFloat phase, const std::vector<CGFloat>& lengths);
    void setAlpha(CGFloat alpha);
    void setBlendMode(CGBlendMode mode);
    void setShouldAntialias(bool antialias);
    CGInterpolationQuality interpolationQuality() const;
    void setInterpolationQuality(CGInterpolationQuality quality);
    CGColor fillColor() const;
    CGBlendMode blendMode() const;
    CGFloat alpha() const;

    // The current path (in user space, fixed by the CTM at the time each point is added).
    void beginPath();
    void move(CGPoint to);
    void addLine(CGPoint to);
    void addLines(const std::vector<CGPoint>& between);
    void addQuadCurve(CGPoint to, CGPoint control);
    void addCurve(CGPoint to, CGPoint control1, CGPoint control2);
    void addArc(CGPoint center, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise);
    void addRect(const CGRect& rect);
    void addEllipse(const CGRect& rect);
    void addPath(const CGPath& path);
    void closePath();
    bool isPathEmpty() const;
    CGRect boundingBoxOfPath() const;

    // Painting; every paint operation consumes the current path.
    void fillPath(CGPathFillRule rule = CGPathFillRule::winding);
    void strokePath();
    void drawPath(CGPathDrawingMode mode);
    void fill(const CGRect& rect);
    void fill(const std::vector<CGRect>& rects);
    void stroke(const CGRect& rect);
    void stroke(const CGRect& rect, CGFloat width);
    void fillEllipse(const CGRect& rect);
    void strokeEllipse(const CGRect& rect);
    void strokeLineSegments(const std::vector<CGPoint>& between);
    // Makes the rectangle fully transparent, whatever the blend mode.
    void clear(const CGRect& rect);

    // Clipping narrows the clip of the current graphics state.
    void clip(const CGRect& rect);
    void clip(CGPathFillRule rule = CGPathFillRule::winding);  // to the current path
    CGRect boundingBoxOfClipPath() const;

    // Draws the image stretched to rect; in a y-up space the image stands upright.
    void draw(const CGImageRef& image, const CGRect& rect);
    // Draws with an explicit map from image pixels (x right, y down from the top row) to user space.
    void drawImage(const CGImageRef& image, const CGAffineTransform& imageToUser);
    void drawLinearGradient(const CGGradient& gradient, CGPoint start, CGPoint end, unsigned options);
    void drawRadialGradient(const CGGradient& gradient, CGPoint startCenter, CGFloat startRadius,
                            CGPoint endCenter, CGFloat endRadius, unsigned options);

    // Text in the fill colour. The baseline origin is in user space; glyphs stand upright
    // in a y-down (UIKit) space, as the string drawing of the platform does.
    void drawText(const std::string& utf8, CGPoint baselineOrigin, const CGFont& font, CGFloat pointSize);

    // Draws every context through the general rasteriser and the float compositor only: the
    // reference the rectangle and byte paths are checked and measured against.
    static void setGeneralPathsOnly(bool generalOnly);

    struct Impl;
    explicit CGContext(std::unique_ptr<Impl> impl);

private:
    std::unique_ptr<Impl> impl_;
};

using CGContextRef = std::shared_ptr<CGContext>;
