/*
 * Produces rows of premultiplied colour for spans of device pixels, from a solid colour, an image
 * or a gradient. A paint is set up once, with image and gradient paints inverting their transform,
 * and is then asked for row y and the range [x0, x1). shade() writes floats, returns the step
 * between pixels and may zero coverage where nothing is painted. shadeBytes() is the shortcut in
 * bytes and returns null when it has no row to offer. Image paints keep tap tables between rows,
 * so a call may reuse what an earlier one worked out.
 */
#include "Platform/CoreGraphics/CGPaint.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kRampSize = 256;
constexpr float kInv255 = 1.0f / 255.0f;

// Shrinking by more than this through bilinear sampling would alias; area-average first.
constexpr double kShrinkLimit = 0.67;

// floor() for the sample positions, which stay well inside int range once clamped.
inline int floorToInt(double v) {
    // Converting a double outside int range is undefined, so the value is bounded first.
    v = std::clamp(v, -1e9, 1e9);
    const int i = static_cast<int>(v);
    // The cast drops the fraction towards zero, which is one too high for negative fractions:
    // -0.25 becomes 0, and v < i then takes it to -1.
    return i - (v < i);
}

}  // namespace

// The table holds each byte value already scaled by alpha, so paths that copy whole pixels need
// one lookup per channel. At alpha 0.5 the entry for 200 is about 100.
CGByteAlpha::CGByteAlpha(float alpha) : value(alpha), opaque(alpha >= 1) {
    for (int v = 0; v < 256; ++v) {
        float f = v * kInv255;
        if (!opaque) f *= value;
        table[v] = static_cast<std::uint8_t>(CGUnitToByte(f));
    }
}

// Null means that no byte row was made and the span has to come from shade().
const std::uint8_t* CGPaint::shadeBytes(int, int, int, const CGByteAlpha&, std::uint8_t*, int&) const {
    return nullptr;
}

CGSolidPaint::CGSolidPaint(const CGColor& c) {
    // Each part is clamped before the multiplication, which keeps every premultiplied colour at or
    // below its alpha.
    const float a = static_cast<float>(std::clamp<CGFloat>(c.alpha, 0, 1));
    rgba_[0] = static_cast<float>(std::clamp<CGFloat>(c.red, 0, 1)) * a;
    rgba_[1] = static_cast<float>(std::clamp<CGFloat>(c.green, 0, 1)) * a;
    rgba_[2] = static_cast<float>(std::clamp<CGFloat>(c.blue, 0, 1)) * a;
    rgba_[3] = a;
}

int CGSolidPaint::shade(int, int, int, float* out, float*) const {
    std::copy(rgba_, rgba_ + 4, out);
    // A step of 0 says that the four floats written stand for every pixel of the span; the other
    // paints return 4, one set per pixel.
    return 0;
}

const std::uint8_t* CGSolidPaint::shadeBytes(int, int, int, const CGByteAlpha& alpha, std::uint8_t* scratch,
                                             int& stride) const {
    // The colour is premultiplied, so the extra alpha scales all four channels alike.
    for (int k = 0; k < 4; ++k) scratch[k] = static_cast<std::uint8_t>(CGUnitToByte(alpha.opaque ? rgba_[k] : rgba_[k] * alpha.value));
    stride = 0;
    return scratch;
}

// A smooth image that is shrunk enough is swapped for a smaller averaged level, and the transform
// is adjusted to match. The kind of mapping is classified afterwards, because a level drawn at its
// own size can turn out to be an exact copy.
CGImagePaint::CGImagePaint(const CGImageRef& image, const CGAffineTransform& imageToDevice, bool smooth)
    : image_(image), smooth_(smooth) {
    CGAffineTransform t = imageToDevice;
    // How far one image pixel reaches on the device along each image axis, whatever the rotation.
    const double sx = std::hypot(t.a, t.b), sy = std::hypot(t.c, t.d);
    // One shrinking axis is enough. The other is held at a factor of 1 at most, so the level is
    // not larger than the image.
    if (smooth && (sx < kShrinkLimit || sy < kShrinkLimit)) {
        // Sampled from a level averaged down to about the drawn size, kept with the picture.
        const int w = std::max(1, static_cast<int>(std::lround(image->width() * std::min(1.0, sx))));
        const int h = std::max(1, static_cast<int>(std::lround(image->height() * std::min(1.0, sy))));
        if (CGImageRef level = image->resampled(w, h)) {
            image_ = level;
            // Maps level pixels back to image pixels ahead of the original transform. The rounded
            // sizes are used rather than sx and sy, so the edges still meet: 101 pixels at 0.5
            // give a level 51 wide, and a factor of 101 / 51 stretches it to exactly 101.
            t = CGAffineTransform::scale(static_cast<double>(image->width()) / w, static_cast<double>(image->height()) / h)
                    .concatenating(t);
        }
    }
    deviceToImage_ = t.inverted();
    const CGAffineTransform& m = deviceToImage_;
    // Only a shift by whole pixels: each device pixel centre falls on an image pixel centre, so
    // interpolation would change nothing.
    exact_ = m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1 && m.tx == std::floor(m.tx) && m.ty == std::floor(m.ty);
    axisAligned_ = m.b == 0 && m.c == 0;
}

// Samples where shade() samples, with its arithmetic, only without the float row in between.
const std::uint8_t* CGImagePaint::shadeBytes(int y, int x0, int x1, const CGByteAlpha& alpha, std::uint8_t* scratch,
                                             int& stride) const {
    // Under rotation or skew the source row changes along the span, while everything below picks
    // its rows once.
    if (!axisAligned_) return nullptr;
    stride = 4;
    const CGImage& img = *image_;
    const int w = img.width(), h = img.height(), count = x1 - x0;
    const CGAffineTransform& m = deviceToImage_;
    const double py = y + 0.5;
    // Sampling is at pixel centres, hence the halves.
    const double u = m.a * (x0 + 0.5) + m.c * py + m.tx;
    const double v = m.b * (x0 + 0.5) + m.d * py + m.ty;
    if (smooth_ && !exact_) {
        // Fixed point rounds within one level of the float path; alpha below 1 keeps the float path's
        // arithmetic, since rounding twice could stray further.
        if (alpha.opaque) sampleBilinearFixed(x0, x1, u, v, scratch);
        else sampleBilinearBytes(u, v, count, alpha, scratch);
        return scratch;
    }
    const std::uint8_t* row = img.row(std::clamp(floorToInt(v), 0, h - 1));
    if (exact_) {
        const int first = floorToInt(u);
        // Hands out the image's own bytes without a copy, so the result is valid only as long as
        // that image and its pixels are. The whole span must lie inside the row, as nothing is
        // clamped here: first 10 with count 20 needs a width of at least 30.
        if (alpha.opaque && first >= 0 && first + count <= w) return row + static_cast<std::size_t>(first) * 4;
        for (int i = 0; i < count; ++i) {
            const std::uint8_t* p = row + std::clamp(first + i, 0, w - 1) * 4;
            // Positions beyond the image repeat its edge pixel.
            for (int k = 0; k < 4; ++k) scratch[i * 4 + k] = alpha.table[p[k]];
        }
        return scratch;
    }
    double at = u;
    for (int i = 0; i < count; ++i, at += m.a) {
        const std::uint8_t* p = row + std::clamp(floorToInt(at), 0, w - 1) * 4;
        for (int k = 0; k < 4; ++k) scratch[i * 4 + k] = alpha.table[p[k]];
    }
    return scratch;
}

// Column taps are worked out once per span and reused for later rows with the same x0 and x1. That
// holds because u does not depend on y when the mapping is axis-aligned. This const method writes
// taps_ and blended_, so one paint must not run it on two threads at once.
void CGImagePaint::sampleBilinearFixed(int x0, int x1, double u, double v, std::uint8_t* out) const {
    // The bits are chosen to fit 32-bit sums: 8 bits of colour plus 12 and 11 of weight make 31,
    // and 255 * 2^23 plus the rounding half stays below 2^32.
    constexpr int kVerticalBits = 12, kHorizontalBits = 11;
    const CGImage& img = *image_;
    const int w = img.width(), h = img.height(), count = x1 - x0;
    if (taps_.x0 != x0 || taps_.x1 != x1) {
        taps_.x0 = x0;
        taps_.x1 = x1;
        taps_.left.resize(count);
        taps_.weight.resize(count);
        std::vector<int> columns(count);
        taps_.lo = w;
        taps_.hi = 0;
        for (int i = 0; i < count; ++i, u += deviceToImage_.a) {
            const double fu = u - 0.5;
            const int u0 = floorToInt(fu);
            const int ua = std::clamp(u0, 0, w - 1), ub = std::clamp(u0 + 1, 0, w - 1);
            std::uint32_t weight = static_cast<std::uint32_t>((fu - u0) * (1 << kHorizontalBits) + 0.5);
            // Clamped at the image's edges both taps read the same column; a full weight reads the right one.
            if (ua == ub) weight = 0;
            const int left = weight == (1u << kHorizontalBits) ? ub : ua;
            columns[i] = left;
            taps_.weight[i] = weight == (1u << kHorizontalBits) ? 0 : weight;
            // The range takes in both taps of each pixel, in whichever direction u steps, so a
            // mirrored image works too.
            taps_.lo = std::min(taps_.lo, ua);
            taps_.hi = std::max(taps_.hi, ub);
        }
        // True when the span reads consecutive columns with no horizontal blending, which leaves
        // only the vertical mix to do.
        taps_.columnsOnly = true;
        for (int i = 0; i < count; ++i) {
            // Byte offsets count from column lo, where both the row pointers and the blended row
            // begin.
            taps_.left[i] = (columns[i] - taps_.lo) * 4;
            taps_.columnsOnly = taps_.columnsOnly && taps_.weight[i] == 0 && columns[i] == columns[0] + i;
        }
    }
    const double fv = v - 0.5;
    const int v0 = floorToInt(fv);
    // The two weights add up to 4096, so a flat area keeps its value. For fv = 3.25, row 3 gets
    // 3072 and row 4 gets 1024.
    const std::uint32_t wb = static_cast<std::uint32_t>((fv - v0) * (1 << kVerticalBits) + 0.5), wa = (1 << kVerticalBits) - wb;
    const std::uint8_t* rowA = img.row(std::clamp(v0, 0, h - 1)) + static_cast<std::size_t>(taps_.lo) * 4;
    const std::uint8_t* rowB = img.row(std::clamp(v0 + 1, 0, h - 1)) + static_cast<std::size_t>(taps_.lo) * 4;
    if (taps_.columnsOnly) {
        const int first = taps_.left[0];
        constexpr std::uint32_t kRowHalf = 1u << (kVerticalBits - 1);
        for (int c = 0; c < count * 4; ++c)
            out[c] = static_cast<std::uint8_t>((rowA[first + c] * wa + rowB[first + c] * wb + kRowHalf) >> kVerticalBits);
        return;
    }
    const int channels = (taps_.hi - taps_.lo + 1) * 4;
    blended_.resize(static_cast<std::size_t>(channels) + 4);
    std::uint32_t* t = blended_.data();
    // Rows are mixed first, once per source column in use, so neighbouring output pixels share the
    // work. The sums stay unrounded until the horizontal step.
    for (int c = 0; c < channels; ++c) t[c] = rowA[c] * wa + rowB[c] * wb;
    constexpr int kShift = kVerticalBits + kHorizontalBits;
    constexpr std::uint32_t kOne = 1u << kHorizontalBits, kHalf = 1u << (kShift - 1);
    for (int i = 0; i < count; ++i, out += 4) {
        const std::uint32_t* a = t + taps_.left[i];
        const std::uint32_t wr = taps_.weight[i], wl = kOne - wr;
        // The right tap is the next column, or the same one at the clamped edge (weight 0).
        const std::uint32_t* b = wr ? a + 4 : a;
        for (int k = 0; k < 4; ++k) out[k] = static_cast<std::uint8_t>((a[k] * wl + b[k] * wr + kHalf) >> kShift);
    }
}

// The float version for alpha below 1: the four taps are mixed and scaled by alpha before the
// single conversion to a byte. It relies on an axis-aligned mapping, since only u advances.
void CGImagePaint::sampleBilinearBytes(double u, double v, int count, const CGByteAlpha& alpha,
                                       std::uint8_t* out) const {
    const CGImage& img = *image_;
    const int w = img.width(), h = img.height();
    // Rows do not change along a device row.
    const double fv = v - 0.5;
    const int v0 = floorToInt(fv);
    const float av = static_cast<float>(fv - v0);
    const std::uint8_t* rowA = img.row(std::clamp(v0, 0, h - 1));
    const std::uint8_t* rowB = img.row(std::clamp(v0 + 1, 0, h - 1));
    const double step = deviceToImage_.a;
    for (int i = 0; i < count; ++i, u += step, out += 4) {
        const double fu = u - 0.5;
        const int u0 = floorToInt(fu);
        const float au = static_cast<float>(fu - u0);
        const int ua = std::clamp(u0, 0, w - 1) * 4, ub = std::clamp(u0 + 1, 0, w - 1) * 4;
        for (int k = 0; k < 4; ++k) {
            const float top = rowA[ua + k] + (rowA[ub + k] - rowA[ua + k]) * au;
            const float bottom = rowB[ua + k] + (rowB[ub + k] - rowB[ua + k]) * au;
            float value = (top + (bottom - top) * av) * kInv255;
            if (!alpha.opaque) value *= alpha.value;
            out[k] = static_cast<std::uint8_t>(CGUnitToByte(value));
        }
    }
}

// Handles any transform, stepping both u and v along the row. An exact mapping fills the whole
// span, while the other paths leave pixels without coverage unwritten, so their floats must not be
// read.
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
        // Pixel centres lie at halves, so shifting by 0.5 puts the left tap at the floor. For u =
        // 3.25, fu is 2.75: a quarter of column 2 and three quarters of column 3.
        const double fu = u - 0.5, fv = v - 0.5;
        const int u0 = static_cast<int>(std::floor(fu)), v0 = static_cast<int>(std::floor(fv));
        const float au = static_cast<float>(fu - u0), av = static_cast<float>(fv - v0);
        // At the borders both taps land on the same edge pixel, which extends the edge colour
        // outwards.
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

// Samples the gradient into a premultiplied table up front, so shading a pixel costs a lookup
// instead of a search through colour stops.
CGGradientPaint::CGGradientPaint(const CGGradient& gradient, unsigned options, const CGAffineTransform& userToDevice)
    : ramp_(kRampSize * 4),
      before_(options & kCGGradientDrawsBeforeStartLocation),
      after_(options & kCGGradientDrawsAfterEndLocation),
      deviceToUser_(userToDevice.inverted()) {
    for (int i = 0; i < kRampSize; ++i) {
        // Dividing by 255 puts t = 0 on the first entry and t = 1 on the last.
        const CGColor c = gradient.colorAt(static_cast<CGFloat>(i) / (kRampSize - 1));
        const float a = static_cast<float>(std::clamp<CGFloat>(c.alpha, 0, 1));
        ramp_[i * 4 + 0] = static_cast<float>(std::clamp<CGFloat>(c.red, 0, 1)) * a;
        ramp_[i * 4 + 1] = static_cast<float>(std::clamp<CGFloat>(c.green, 0, 1)) * a;
        ramp_[i * 4 + 2] = static_cast<float>(std::clamp<CGFloat>(c.blue, 0, 1)) * a;
        ramp_[i * 4 + 3] = a;
    }
}

// Picks the nearest entry, without blending between entries: 0.5 gives 127.5, which rounds to 128.
// Clamping t gives pixels past either end the end colour, so callers must first drop those that
// should stay unpainted.
void CGGradientPaint::put(float* out, double t) const {
    const int i = static_cast<int>(std::lround(std::clamp(t, 0.0, 1.0) * (kRampSize - 1)));
    std::copy(&ramp_[i * 4], &ramp_[i * 4] + 4, out);
}

CGLinearGradientPaint::CGLinearGradientPaint(const CGGradient& gradient, CGPoint start, CGPoint end, unsigned options,
                                             const CGAffineTransform& userToDevice)
    : CGGradientPaint(gradient, options, userToDevice), start_(start), dx_(end.x - start.x), dy_(end.y - start.y) {
    const CGFloat len2 = dx_ * dx_ + dy_ * dy_;
    // Zero marks a gradient whose start and end coincide; shade() then clears coverage for the
    // whole span instead of dividing by zero.
    invLength2_ = len2 > 0 ? 1 / len2 : 0;
}

int CGLinearGradientPaint::shade(int y, int x0, int x1, float* out, float* coverage) const {
    // t is affine in device coordinates: step it along the row.
    const CGAffineTransform& m = deviceToUser_;
    const CGPoint p = CGPoint{x0 + 0.5, y + 0.5}.applying(m);
    // Projects the pixel onto the line from start to end, as a fraction of its length. From (0, 0)
    // to (100, 0), a point at x = 25 gives 25 * 100 / 10000 = 0.25.
    double t = ((p.x - start_.x) * dx_ + (p.y - start_.y) * dy_) * invLength2_;
    // One device pixel to the right moves the user-space point by (m.a, m.b), so this is the
    // change in t.
    const double step = (m.a * dx_ + m.b * dy_) * invLength2_;
    for (int x = x0; x < x1; ++x, out += 4, t += step) {
        if (invLength2_ == 0 || (t < 0 && !before_) || (t > 1 && !after_)) {
            // Zero coverage is what marks the pixel as unpainted; its floats are left as they
            // were.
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
        // The condition |p - c(t)| = r(t) squares to a*t*t - 2*b*t + c = 0. Keeping the 2 out of b
        // gives the shorter roots (b ± s) / a below.
        const double b = px * dcx_ + py * dcy_ + r0_ * dr_;
        const double c = px * px + py * py - r0_ * r0_;
        double t = 0;
        bool found = false;
        // The squared term vanishes when the centres are as far apart as the radii differ, leaving
        // 2*b*t = c. If b vanishes as well, no single t follows and the pixel stays unpainted.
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
                // Since a is negative when one circle contains the other, t1 is not necessarily
                // the larger root. For concentric radii 0 to 10 and a pixel 5 away, a = -100 and s
                // = 50 give t1 = -0.5 and t2 = 0.5.
                const double hi = std::max(t1, t2), lo = std::min(t1, t2);
                // The larger root comes first because later circles paint over earlier ones. The
                // smaller one is used only when the larger would need a negative radius.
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
