#pragma once
// Sources of colour for the rasteriser: one colour, an image under a transform, or a
// gradient. A paint shades one span of a row at a time.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Platform/CoreGraphics/CGAffineTransform.h"
#include "Platform/CoreGraphics/CGColor.h"
#include "Platform/CoreGraphics/CGGradient.h"
#include "Platform/CoreGraphics/CGImage.h"

// A unit value as a byte, rounded: how every float colour and coverage becomes a byte.
inline unsigned CGUnitToByte(float v) { return static_cast<unsigned>(std::min(255.0f, std::max(0.0f, v * 255.0f + 0.5f))); }

// The global alpha a paint's colours are multiplied by, with its effect on every byte value.
struct CGByteAlpha {
    explicit CGByteAlpha(float alpha);
    float value;
    bool opaque;
    // table[v]: byte v times the alpha, as the float path rounds it.
    std::uint8_t table[256];
};

class CGPaint {
public:
    virtual ~CGPaint() = default;
    // Writes premultiplied RGBA floats for columns [x0, x1) of row y into out and returns
    // the stride: 0 when out holds one colour for the whole span, 4 when it holds a row.
    // Columns the paint does not reach get their coverage set to 0.
    virtual int shade(int y, int x0, int x1, float* out, float* coverage) const = 0;
    // The same colours times alpha, as the premultiplied RGBA bytes shade() and rounding would
    // give, when the paint can make them directly (scratch holds (x1 - x0) * 4 bytes). Sets
    // stride as shade() returns it; nullptr when only shade() can paint this span.
    virtual const std::uint8_t* shadeBytes(int y, int x0, int x1, const CGByteAlpha& alpha, std::uint8_t* scratch,
                                           int& stride) const;
};

class CGSolidPaint : public CGPaint {
public:
    explicit CGSolidPaint(const CGColor& color);
    int shade(int y, int x0, int x1, float* out, float* coverage) const override;
    const std::uint8_t* shadeBytes(int y, int x0, int x1, const CGByteAlpha& alpha, std::uint8_t* scratch,
                                   int& stride) const override;

private:
    float rgba_[4];
};

class CGImagePaint : public CGPaint {
public:
    // imageToDevice maps image pixels (y down from the top row) to device pixels.
    CGImagePaint(const CGImageRef& image, const CGAffineTransform& imageToDevice, bool smooth);
    int shade(int y, int x0, int x1, float* out, float* coverage) const override;
    // Only maps without rotation or shear; the others go through shade().
    const std::uint8_t* shadeBytes(int y, int x0, int x1, const CGByteAlpha& alpha, std::uint8_t* scratch,
                                   int& stride) const override;

private:
    void sampleBilinearBytes(double u, double v, int count, const CGByteAlpha& alpha, std::uint8_t* out) const;
    void sampleBilinearFixed(int x0, int x1, double u, double v, std::uint8_t* out) const;

    // Fixed-point bilinear taps of the last span's columns: every row of a drawn rectangle has the
    // same span, so they are worked out once per draw.
    struct Taps {
        int x0 = 0, x1 = -1;
        int lo = 0, hi = -1;  // the image columns they read
        std::vector<int> left;  // byte offsets of the left tap, relative to lo
        std::vector<std::uint32_t> weight;  // of the right tap, in 1/2048
        // Every device column takes one image column, in order: only rows are blended.
        bool columnsOnly = false;
    };
    mutable Taps taps_;
    mutable std::vector<std::uint32_t> blended_;  // the two image rows of a device row, blended vertically

    CGImageRef image_;
    CGAffineTransform deviceToImage_;
    bool smooth_;
    // Device pixels fall on image pixels one to one: a plain copy.
    bool exact_ = false;
    // Rows of the device run along rows of the image.
    bool axisAligned_ = false;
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
