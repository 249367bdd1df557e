#pragma once
// Sources of colour for the rasteriser: one colour, an image under a transform, or a
// gradient. A paint shades one span of a row at a time.

#include <vector>

#include "Platform/CoreGraphics/CGAffineTransform.h"
#include "Platform/CoreGraphics/CGColor.h"
#include "Platform/CoreGraphics/CGGradient.h"
#include "Platform/CoreGraphics/CGImage.h"

class CGPaint {
public:
    virtual ~CGPaint() = default;
    // Writes premultiplied RGBA floats for columns [x0, x1) of row y into out and returns
    // the stride: 0 when out holds one colour for the whole span, 4 when it holds a row.
    // Columns the paint does not reach get their coverage set to 0.
    virtual int shade(int y, int x0, int x1, float* out, float* coverage) const = 0;
};

class CGSolidPaint : public CGPaint {
public:
    explicit CGSolidPaint(const CGColor& color);
    int shade(int y, int x0, int x1, float* out, float* coverage) const override;

private:
    float rgba_[4];
};

class CGImagePaint : public CGPaint {
public:
    // imageToDevice maps image pixels (y down from the top row) to device pixels.
    CGImagePaint(const CGImageRef& image, const CGAffineTransform& imageToDevice, bool smooth);
    int shade(int y, int x0, int x1, float* out, float* coverage) const override;

private:
    CGImageRef image_;
    CGAffineTransform deviceToImage_;
    bool smooth_;
    // Device pixels fall on image pixels one to one: a plain copy.
    bool exact_ = false;
};

// A 256-entry premultiplied colour ramp shared by the gradient paints.
class CGGradientPaint : public CGPaint {
protected:
    CGGradientPaint(const CGGradient& gradient, unsigned options, const CGAffineTransform& userToDevice);
    // Shades one pixel at ramp position t (already known to be drawable).
    void put(float* out, double t) const;

    std::vector<float> ramp_;
    bool before_;
    bool after_;
    CGAffineTransform deviceToUser_;
};

class CGLinearGradientPaint : public CGGradientPaint {
public:
    CGLinearGradientPaint(const CGGradient& gradient, CGPoint start, CGPoint end, unsigned options,
                          const CGAffineTransform& userToDevice);
    int shade(int y, int x0, int x1, float* out, float* coverage) const override;

private:
    CGPoint start_;
    CGFloat dx_, dy_, invLength2_;
};

class CGRadialGradientPaint : public CGGradientPaint {
public:
    CGRadialGradientPaint(const CGGradient& gradient, CGPoint c0, CGFloat r0, CGPoint c1, CGFloat r1,
                          unsigned options, const CGAffineTransform& userToDevice);
    int shade(int y, int x0, int x1, float* out, float* coverage) const override;

private:
    CGPoint c0_;
    CGFloat r0_, dcx_, dcy_, dr_;
};
