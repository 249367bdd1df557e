#include "Platform/CoreGraphics/CGPaint.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kRampSize = 256;
constexpr float kInv255 = 1.0f / 255.0f;

// Shrinking by more than this through bilinear sampling would alias; area-average first.
constexpr double kShrinkLimit = 0.67;

}  // namespace

CGSolidPaint::CGSolidPaint(const CGColor& c) {
    const float a = static_cast<float>(std::clamp<CGFloat>(c.alpha, 0, 1));
    rgba_[0] = static_cast<float>(std::clamp<CGFloat>(c.red, 0, 1)) * a;
    rgba_[1] = static_cast<float>(std::clamp<CGFloat>(c.green, 0, 1)) * a;
    rgba_[2] = static_cast<float>(std::clamp<CGFloat>(c.blue, 0, 1)) * a;
    rgba_[3] = a;
}

int CGSolidPaint::shade(int, int, int, float* out, float*) const {
    std::copy(rgba_, rgba_ + 4, out);
    return 0;
}

CGImagePaint::CGImagePaint(const CGImageRef& image, const CGAffineTransform& imageToDevice, bool smooth)
    : image_(image), smooth_(smooth) {
    CGAffineTransform t = imageToDevice;
    // How far one image pixel reaches on the device along each image axis, whatever the rotation.
    const double sx = std::hypot(t.a, t.b), sy = std::hypot(t.c, t.d);
    if (smooth && (sx < kShrinkLimit || sy < kShrinkLimit)) {
        // Sampled from a level averaged down to about the drawn size, kept with the picture.
        const int w = std::max(1, static_cast<int>(std::lround(image->width() * std::min(1.0, sx))));
        const int h = std::max(1, static_cast<int>(std::lround(image->height() * std::min(1.0, sy))));
        if (CGImageRef level = image->resampled(w, h)) {
            image_ = level;
            t = CGAffineTransform::scale(static_cast<double>(image->width()) / w, static_cast<double>(image->height()) / h)
                    .concatenating(t);
        }
    }
    deviceToImage_ = t.inverted();
    const CGAffineTransform& m = deviceToImage_;
    exact_ = m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1 && m.tx == std::floor(m.tx) && m.ty == std::floor(m.ty);
}

int CGImagePaint::shade(int y, int x0, int x1, float* out, float* coverage) const {
    const CGImage& img = *image_;
    const int w = img.width(), h = img.height();
    const CGAffineTransform& m = deviceToImage_;
    const double py = y + 0.5;
    double u = m.a * (x0 + 0.5) + m.c * py + m.tx;
    double v = m.b * (x0 + 0.5) + m.d * py + m.ty;
    if (exact_) {
        const std::uint8_t* row = img.row(std::clamp(static_cast<int>(std::floor(v)), 0, h - 1));
        for (int x = x0; x < x1; ++x, u += 1, out += 4) {
            const std::uint8_t* p = row + std::clamp(static_cast<int>(std::floor(u)), 0, w - 1) * 4;
            for (int k = 0; k < 4; ++k) out[k] = p[k] * kInv255;
        }
        return 4;
    }
    for (int x = x0; x < x1; ++x, u += m.a, v += m.b, out += 4) {
        if (coverage[x - x0] <= 0) continue;
        if (!smooth_) {
            const int iu = std::clamp(static_cast<int>(std::floor(u)), 0, w - 1);
            const int iv = std::clamp(static_cast<int>(std::floor(v)), 0, h - 1);
            const std::uint8_t* p = img.row(iv) + iu * 4;
            for (int k = 0; k < 4; ++k) out[k] = p[k] * kInv255;
            continue;
        }
        const double fu = u - 0.5, fv = v - 0.5;
        const int u0 = static_cast<int>(std::floor(fu)), v0 = static_cast<int>(std::floor(fv));
        const float au = static_cast<float>(fu - u0), av = static_cast<float>(fv - v0);
        const int ua = std::clamp(u0, 0, w - 1), ub = std::clamp(u0 + 1, 0, w - 1);
        const int va = std::clamp(v0, 0, h - 1), vb = std::clamp(v0 + 1, 0, h - 1);
        const std::uint8_t* p00 = img.row(va) + ua * 4;
        const std::uint8_t* p01 = img.row(va) + ub * 4;
        const std::uint8_t* p10 = img.row(vb) + ua * 4;
        const std::uint8_t* p11 = img.row(vb) + ub * 4;
        for (int k = 0; k < 4; ++k) {
            const float top = p00[k] + (p01[k] - p00[k]) * au;
            const float bottom = p10[k] + (p11[k] - p10[k]) * au;
            out[k] = (top + (bottom - top) * av) * kInv255;
        }
    }
    return 4;
}

CGGradientPaint::CGGradientPaint(const CGGradient& gradient, unsigned options, const CGAffineTransform& userToDevice)
    : ramp_(kRampSize * 4),
      before_(options & kCGGradientDrawsBeforeStartLocation),
      after_(options & kCGGradientDrawsAfterEndLocation),
      deviceToUser_(userToDevice.inverted()) {
    for (int i = 0; i < kRampSize; ++i) {
        const CGColor c = gradient.colorAt(static_cast<CGFloat>(i) / (kRampSize - 1));
        const float a = static_cast<float>(std::clamp<CGFloat>(c.alpha, 0, 1));
        ramp_[i * 4 + 0] = static_cast<float>(std::clamp<CGFloat>(c.red, 0, 1)) * a;
        ramp_[i * 4 + 1] = static_cast<float>(std::clamp<CGFloat>(c.green, 0, 1)) * a;
        ramp_[i * 4 + 2] = static_cast<float>(std::clamp<CGFloat>(c.blue, 0, 1)) * a;
        ramp_[i * 4 + 3] = a;
    }
}

void CGGradientPaint::put(float* out, double t) const {
    const int i = static_cast<int>(std::lround(std::clamp(t, 0.0, 1.0) * (kRampSize - 1)));
    std::copy(&ramp_[i * 4], &ramp_[i * 4] + 4, out);
}

CGLinearGradientPaint::CGLinearGradientPaint(const CGGradient& gradient, CGPoint start, CGPoint end, unsigned options,
                                             const CGAffineTransform& userToDevice)
    : CGGradientPaint(gradient, options, userToDevice), start_(start), dx_(end.x - start.x), dy_(end.y - start.y) {
    const CGFloat len2 = dx_ * dx_ + dy_ * dy_;
    invLength2_ = len2 > 0 ? 1 / len2 : 0;
}

int CGLinearGradientPaint::shade(int y, int x0, int x1, float* out, float* coverage) const {
    // t is affine in device coordinates: step it along the row.
    const CGAffineTransform& m = deviceToUser_;
    const CGPoint p = CGPoint{x0 + 0.5, y + 0.5}.applying(m);
    double t = ((p.x - start_.x) * dx_ + (p.y - start_.y) * dy_) * invLength2_;
    const double step = (m.a * dx_ + m.b * dy_) * invLength2_;
    for (int x = x0; x < x1; ++x, out += 4, t += step) {
        if (invLength2_ == 0 || (t < 0 && !before_) || (t > 1 && !after_)) {
            coverage[x - x0] = 0;
            continue;
        }
        put(out, t);
    }
    return 4;
}

CGRadialGradientPaint::CGRadialGradientPaint(const CGGradient& gradient, CGPoint c0, CGFloat r0, CGPoint c1,
                                             CGFloat r1, unsigned options, const CGAffineTransform& userToDevice)
    : CGGradientPaint(gradient, options, userToDevice), c0_(c0), r0_(r0), dcx_(c1.x - c0.x), dcy_(c1.y - c0.y),
      dr_(r1 - r0) {}

int CGRadialGradientPaint::shade(int y, int x0, int x1, float* out, float* coverage) const {
    // The largest t whose circle c(t), r(t) >= 0 passes through the pixel.
    const double a = dcx_ * dcx_ + dcy_ * dcy_ - dr_ * dr_;
    for (int x = x0; x < x1; ++x, out += 4) {
        const CGPoint p = CGPoint{x + 0.5, y + 0.5}.applying(deviceToUser_);
        const double px = p.x - c0_.x, py = p.y - c0_.y;
        const double b = px * dcx_ + py * dcy_ + r0_ * dr_;
        const double c = px * px + py * py - r0_ * r0_;
        double t = 0;
        bool found = false;
        if (std::fabs(a) < 1e-12) {
            if (std::fabs(b) > 1e-12) {
                t = c / (2 * b);
                found = r0_ + t * dr_ >= 0;
            }
        } else {
            const double disc = b * b - a * c;
            if (disc >= 0) {
                const double s = std::sqrt(disc);
                const double t1 = (b + s) / a, t2 = (b - s) / a;
                const double hi = std::max(t1, t2), lo = std::min(t1, t2);
                if (r0_ + hi * dr_ >= 0) { t = hi; found = true; }
                else if (r0_ + lo * dr_ >= 0) { t = lo; found = true; }
            }
        }
        if (!found || (t < 0 && !before_) || (t > 1 && !after_)) {
            coverage[x - x0] = 0;
            continue;
        }
        put(out, t);
    }
    return 4;
}
