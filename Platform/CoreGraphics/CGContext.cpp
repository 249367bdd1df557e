/*
 * Draws paths, rectangles, strokes, images, gradients and text into an 8-bit, four-byte-per-pixel
 * bitmap. User geometry goes through the current transform and a y flip into device space, is
 * flattened, and becomes rows of coverage that are multiplied by the clip and then blended by a
 * row painter. Axis-aligned rectangles and cached text take shorter routes that join the same
 * painter. Graphics state, including the clip, sits on a stack, while the current path is shared
 * by all levels and already holds device coordinates. When the bitmap's layout is not native,
 * drawing lands in a shadow copy and the touched rows are converted back after each paint.
 */
#include "Platform/CoreGraphics/CGContext.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "Platform/CoreGraphics/CGCompositor.h"
#include "Platform/CoreGraphics/CGDeviceRect.h"
#include "Platform/CoreGraphics/CGFont.h"
#include "Platform/CoreGraphics/CGPaint.h"
#include "Platform/CoreGraphics/CGRasterizer.h"
#include "Platform/CoreGraphics/CGTextCoverage.h"

namespace {

// Per-pixel clip coverage over the box the clip was made in; nothing is read outside it, since
// the clip box only narrows from there.
struct ClipMask {
    CGPixelBox box;
    std::vector<std::uint8_t> coverage;
    // Coverage is stored row by row over the box, so the pointer may be read onwards only up to
    // box.x1 of the same row. The caller must keep (x, y) inside the box; there is no check here.
    const std::uint8_t* at(int y, int x) const {
        return coverage.data() + static_cast<std::size_t>(y - box.y0) * (box.x1 - box.x0) + (x - box.x0);
    }
};

struct ClipRect {
    CGDeviceRect rect;
    // The pixels it covers entirely.
    CGPixelBox interior;
    // The columns the clip was rasterised between.
    int left = 0, right = 0;

    // Uses the columns saved when the clip was made, not the current clip box, so the edge values
    // stay the same however far the box narrows later.
    CGDeviceRect::Row row(int y) const { return rect.row(rect.samplesInRow(y), left, right); }
    // What a mask rasterised from it would hold at column x of the row.
    static unsigned maskAt(const CGDeviceRect::Row& row, int x) {
        if (x < row.x0 || x >= row.x1) return 0;
        // Rounds to a byte as the mask does, so switching between the two forms leaves pixels
        // unchanged: coverage 0.5 gives 127.5 + 0.5, stored as 128.
        return static_cast<unsigned>(row.at(x) * 255.0f + 0.5f);
    }
};

// Saving the state copies this struct. The mask is shared and const, so a copy costs little, and
// narrowing a clip has to build a new mask instead of editing the one a saved state may still
// hold.
struct GState {
    CGAffineTransform ctm;
    CGColor fill = CGColor::black();
    CGColor stroke = CGColor::black();
    CGFloat lineWidth = 1;
    CGLineCap cap = CGLineCap::butt;
    CGLineJoin join = CGLineJoin::miter;
    CGFloat miterLimit = 10;
    CGFloat dashPhase = 0;
    std::vector<CGFloat> dashes;
    CGFloat alpha = 1;
    CGBlendMode blend = CGBlendMode::normal;
    bool antialias = true;
    CGInterpolationQuality interpolation = CGInterpolationQuality::defaultQuality;
    CGPixelBox clipBox;
    // Null while the clip is the box alone (or the box and clipRect).
    std::shared_ptr<const ClipMask> clipMask;
    // A rectangle clip with fractional edges, kept instead of a mask; the box holds its pixels.
    std::optional<ClipRect> clipRect;
};

bool contains(const CGPixelBox& outer, const CGPixelBox& inner) {
    // An empty inner box counts as contained wherever it lies, so a clip that has shrunk to
    // nothing passes these tests.
    return inner.isEmpty() ||
           (inner.x0 >= outer.x0 && inner.y0 >= outer.y0 && inner.x1 <= outer.x1 && inner.y1 <= outer.y1);
}

// How far a unit of user space stretches in device pixels (for curve tolerance).
CGFloat deviceScale(const CGAffineTransform& t) {
    const CGFloat sx = std::hypot(t.a, t.b), sy = std::hypot(t.c, t.d);
    const CGFloat s = std::max(sx, sy);
    // A collapsed transform gives 1, because strokeDevicePath divides its tolerance by this value.
    return s > 1e-9 ? s : 1;
}

// One switch for every context in the process. When set, it turns off byte blending, the rectangle
// shortcuts for fills and clips, and the text cache, leaving the general path route.
std::atomic<bool> generalPathsOnly{false};

// Paints rows of coverage (already clipped) under the state's alpha and blend mode. Source over
// paints that can give bytes skip the float row; the rest, and the other modes, shade floats.
class CGRowPainter {
public:
    // Keeps a reference to the paint, so the painter must not outlive it. The buffers hold one row
    // of `width` pixels, which is the widest span a call may pass. byteAlpha_ is built from
    // alpha_, so alpha_ has to stay declared before it.
    CGRowPainter(std::uint8_t* pixels, std::size_t stride, int width, const GState& g, const CGPaint& source)
        : pixels_(pixels), stride_(stride), source_(source), blend_(g.blend),
          alpha_(static_cast<float>(std::clamp<CGFloat>(g.alpha, 0, 1))), byteAlpha_(alpha_),
          row_(static_cast<std::size_t>(width) * 4), bytes_(static_cast<std::size_t>(width) * 4 + 4),
          coverage_(static_cast<std::size_t>(width)) {}

    // The range of rows painted so far. With nothing painted, the callers ask writeBack for rows
    // from the int maximum up to 0, which is an empty loop.
    int top = std::numeric_limits<int>::max(), bottom = -1;

    void paint(int y, int x0, int x1, float* coverage) {
        mark(y);
        std::uint8_t* dst = at(y, x0);
        int stride4 = 0;
        // A null result means this paint or blend mode has no byte form, and the float route below
        // takes over.
        if (const std::uint8_t* src = bytes(y, x0, x1, stride4))
            return CGCompositor::sourceOverBytes(dst, src, stride4, coverage, x1 - x0);
        stride4 = source_.shade(y, x0, x1, row_.data(), coverage);
        if (alpha_ < 1) {
            // With stride 0 the shader supplies one colour for the whole span, so only its four
            // floats are scaled. All four components take the alpha because the colour is
            // premultiplied.
            const int count = stride4 ? (x1 - x0) * 4 : 4;
            for (int i = 0; i < count; ++i) row_[i] *= alpha_;
        }
        CGCompositor::compositeRow(dst, row_.data(), stride4, coverage, x1 - x0, blend_);
    }

    // A row whose coverage is `first` on its first pixel, `last` on its last and `inner` between.
    void paintRect(int y, int x0, int x1, float first, float inner, float last) {
        const int n = x1 - x0;
        int stride4 = 0;
        const std::uint8_t* src = bytes(y, x0, x1, stride4);
        if (!src) {
            // Without bytes, the three values are spread into a coverage row for the general
            // route. For a single pixel `first` is the one used and `last` is ignored.
            std::fill(coverage_.begin(), coverage_.begin() + n, inner);
            coverage_[0] = first;
            if (n > 1) coverage_[n - 1] = last;
            return paint(y, x0, x1, coverage_.data());
        }
        mark(y);
        std::uint8_t* dst = at(y, x0);
        CGCompositor::sourceOverSpan(dst, src, stride4, CGUnitToByte(first), 1);
        if (n == 1) return;
        // Five pixels are blended as 1, 3 and 1: the middle starts 4 bytes in and the last pixel
        // 16 bytes in. The source advances by stride4, so a single repeated colour stays where it
        // is.
        if (n > 2) CGCompositor::sourceOverSpan(dst + 4, src + stride4, stride4, CGUnitToByte(inner), n - 2);
        CGCompositor::sourceOverSpan(dst + (n - 1) * 4, src + (n - 1) * stride4, stride4, CGUnitToByte(last), 1);
    }

private:
    const std::uint8_t* bytes(int y, int x0, int x1, int& stride4) {
        // Byte blending is source over, so the other modes have to go through compositeRow.
        if (blend_ != CGBlendMode::normal || generalPathsOnly) return nullptr;
        return source_.shadeBytes(y, x0, x1, byteAlpha_, bytes_.data(), stride4);
    }
    std::uint8_t* at(int y, int x) { return pixels_ + stride_ * y + static_cast<std::size_t>(x) * 4; }
    void mark(int y) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }

    std::uint8_t* pixels_;
    std::size_t stride_;
    const CGPaint& source_;
    CGBlendMode blend_;
    float alpha_;
    CGByteAlpha byteAlpha_;
    std::vector<float> row_;
    std::vector<std::uint8_t> bytes_;
    std::vector<float> coverage_;
};

}  // namespace

// Buffers, state stack and current path of one context. `pixels` and `stride` describe where
// drawing happens, `userBytes` and `bytesPerRow` what the caller sees; they are the same memory
// only for a native layout.
struct CGContext::Impl {
    int width = 0, height = 0;
    std::size_t bytesPerRow = 0;
    CGBitmapInfo info = 0;
    CGPixelLayout layout;
    std::uint8_t* userBytes = nullptr;
    std::vector<std::uint8_t> ownedBytes;
    // Drawing always happens in native pixels; other layouts draw into this copy.
    std::vector<std::uint8_t> shadow;
    std::uint8_t* pixels = nullptr;
    std::size_t stride = 0;
    CGAffineTransform base;
    // Starts with one state and restoreGState leaves the last one in place, so state() has an
    // element to return.
    std::vector<GState> stack{GState{}};
    // Points are transformed as they are added, so a later change of the transform does not move
    // what is already here. Saving and restoring the state leaves the path alone.
    CGPath path;  // device space

    GState& state() { return stack.back(); }
    const GState& state() const { return stack.back(); }
    // The user transform is applied first and the flip to top-down rows second.
    CGAffineTransform toDevice() const { return state().ctm.concatenating(base); }

    void writeBack(int y0, int y1) {
        // An empty shadow means drawing went straight into the caller's bytes. Otherwise whole
        // rows from y0 up to but not including y1 are converted, clamped to the bitmap.
        if (shadow.empty()) return;
        for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
            CGConvertFromNative(pixels + stride * y, userBytes + bytesPerRow * y, width, layout);
    }

    // The clip's share of each pixel of a span: its mask, or the edges of a rectangle clip.
    void applyClip(int y, int x0, int x1, float* coverage) const {
        const GState& g = state();
        // A mask and a rectangle clip are not held together: narrowToRect refuses once there is a
        // mask, and clipTo turns the rectangle into a mask before adding another.
        if (g.clipMask) {
            const std::uint8_t* m = g.clipMask->at(y, x0);
            for (int i = 0; i < x1 - x0; ++i) coverage[i] *= m[i] * (1.0f / 255.0f);
            return;
        }
        if (!g.clipRect) return;
        const CGPixelBox& in = g.clipRect->interior;
        const bool innerRow = y >= in.y0 && y < in.y1;
        // A span wholly within the interior has full clip coverage and is left as it is; past this
        // point only pixels on the clip's edges are scaled.
        if (innerRow && x0 >= in.x0 && x1 <= in.x1) return;
        const CGDeviceRect::Row row = g.clipRect->row(y);
        for (int x = x0; x < x1; ++x)
            if (!innerRow || x < in.x0 || x >= in.x1) coverage[x - x0] *= ClipRect::maskAt(row, x) * (1.0f / 255.0f);
    }

    // Whether the clip mask lets all of columns [x0, x1) of row y through (the middle rows of a
    // rounded clip do), so a rectangle row keeps one coverage between its edge pixels.
    bool maskFullBetween(int y, int x0, int x1) const {
        // The empty range is answered before the mask is touched, which covers rectangle rows of
        // one or two pixels. For longer ranges the state must have a mask.
        if (x1 <= x0) return true;
        const std::uint8_t* m = state().clipMask->at(y, x0);
        return std::all_of(m, m + (x1 - x0), [](std::uint8_t v) { return v == 255; });
    }

    // The clip's share of pixel (x, y) where the span holds it in one value.
    float clipAt(int x, int y) const {
        float one = 1;
        applyClip(y, x, x + 1, &one);
        return one;
    }

    // Fills the rasterised coverage with the paint under clip, alpha and blend mode.
    void paint(CGRasterizer& raster, CGPathFillRule rule, const CGPaint& source) {
        const GState& g = state();
        CGRowPainter painter(pixels, stride, width, g, source);
        raster.render(g.clipBox, rule, g.antialias, [&](int y, int x0, int x1, float* coverage) {
            // The clip is multiplied into the rasteriser's own row buffer in place, so it has to
            // come before the painter reads that row.
            applyClip(y, x0, x1, coverage);
            painter.paint(y, x0, x1, coverage);
        });
        writeBack(painter.top, painter.bottom + 1);
    }

    // An axis-aligned rectangle: whole rows of one coverage between two edge pixels.
    void paintRect(const CGDeviceRect& rect, const CGPaint& source) {
        const GState& g = state();
        const CGPixelBox box = rect.pixels(g.clipBox);
        if (box.isEmpty()) return;
        CGRowPainter painter(pixels, stride, width, g, source);
        std::vector<float> coverage;
        // Rows with as many sub-scanlines inside are covered alike.
        int samples = -1;
        CGDeviceRect::Row covered;
        for (int y = box.y0; y < box.y1; ++y) {
            // Starting from -1 makes the first row compute its coverage; later rows reuse it until
            // the sample count changes, typically at the top and bottom edges.
            if (rect.samplesInRow(y) != samples) {
                samples = rect.samplesInRow(y);
                covered = rect.row(samples, g.clipBox.x0, g.clipBox.x1);
            }
            // A copy, since the clip below scales first, inner and last for this row alone and
            // `covered` is reused by the next.
            CGDeviceRect::Row row = covered;
            if (row.x1 <= row.x0) continue;
            const int last = row.x1 - 1;
            // Only the columns between the edge pixels need to be full. The two edge pixels may
            // have any mask value, as clipAt folds it into their own coverage below.
            if (g.clipMask && !maskFullBetween(y, row.x0 + 1, last)) {
                // Per pixel, as the mask varies along the row.
                coverage.resize(static_cast<std::size_t>(row.x1 - row.x0));
                for (int x = row.x0; x < row.x1; ++x) coverage[x - row.x0] = row.at(x);
                applyClip(y, row.x0, row.x1, coverage.data());
                painter.paint(y, row.x0, row.x1, coverage.data());
                continue;
            }
            if (g.clipRect || g.clipMask) {
                row.first *= clipAt(row.x0, y);
                if (last > row.x0) row.last *= clipAt(last, y);
                // One sample stands for all the inner pixels. Under a mask they were just found to
                // be full. Under a rectangle clip they lie strictly inside the clip box, so the
                // clip's left and right edges cannot fall among them and they share one vertical
                // coverage.
                if (last - row.x0 > 1) row.inner *= clipAt(row.x0 + 1, y);
            }
            painter.paintRect(y, row.x0, row.x1, row.first, row.inner, row.last);
        }
        writeBack(painter.top, painter.bottom + 1);
    }

    // Rows of coverage made elsewhere, moved by (dx, dy), under the clip.
    void paintRows(const CGCoverageRows& rows, int dx, int dy, const CGPaint& source) {
        const GState& g = state();
        CGRowPainter painter(pixels, stride, width, g, source);
        std::vector<float> coverage;
        for (const CGCoverageRows::Row& row : rows.rows) {
            const int y = row.y + dy;
            if (y < g.clipBox.y0 || y >= g.clipBox.y1) continue;
            const int x0 = std::max(row.x0 + dx, g.clipBox.x0), x1 = std::min(row.x1 + dx, g.clipBox.x1);
            if (x0 >= x1) continue;
            // Skips the part cut off on the left. A row starting at 2 and moved by 3 starts at 5;
            // with the clip box starting at 7, reading begins 2 values in.
            const float* from = rows.coverage.data() + row.at + (x0 - row.x0 - dx);
            // Copied because applyClip writes in place and these rows may belong to the text
            // cache, where they are used again.
            coverage.assign(from, from + (x1 - x0));
            applyClip(y, x0, x1, coverage.data());
            painter.paint(y, x0, x1, coverage.data());
        }
        writeBack(painter.top, painter.bottom + 1);
    }

    void fillDevicePath(const CGPath& devicePath, CGPathFillRule rule, const CGPaint& source) {
        // Flattened to within 0.1, and as the path is already in device space that is a tenth of a
        // pixel. Both the rectangle test and the rasteriser work on these polygons.
        const std::vector<CGPolyline> polygons = devicePath.flattened(CGAffineTransform::identity(), 0.1);
        CGDeviceRect rect;
        // One rectangle fills the same under either rule.
        if (state().antialias && !generalPathsOnly && CGDeviceRect::from(polygons, rect)) return paintRect(rect, source);
        CGRasterizer raster;
        raster.addPolygons(polygons);
        paint(raster, rule, source);
    }

    void strokeDevicePath(const CGPath& devicePath) {
        const GState& g = state();
        const CGAffineTransform t = toDevice();
        // A transform that flattens everything has no inverse, so there is no way back to user
        // space and nothing is drawn.
        if (t.determinant() == 0) return;
        // Widths, caps and dashes live in user space: stroke there, then map back.
        CGPath user = devicePath.copy(t.inverted());
        if (!g.dashes.empty()) user = user.copyDashing(g.dashPhase, g.dashes);
        // The tolerance is given in user units: at a scale of 2 it is 0.05, which is again 0.1
        // pixel once mapped to the device.
        const CGPath outline = user.copyStroking(g.lineWidth, g.cap, g.join, g.miterLimit, 0.1 / deviceScale(t));
        // The winding rule keeps places where the stroke overlaps itself filled; even-odd would
        // punch holes there.
        fillDevicePath(outline.copy(t), CGPathFillRule::winding, CGSolidPaint(g.stroke));
    }

    void fillClipRegion(const CGPaint& source) {
        // The box alone is turned into a path. A mask or rectangle clip inside it still shapes the
        // result, because the fill applies the clip to every row.
        const CGPixelBox& b = state().clipBox;
        CGPath box;
        box.addRect(CGRect(b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0));
        fillDevicePath(box, CGPathFillRule::winding, source);
    }

    // A rectangle clip is kept as a rectangle while it can be: when nothing but the box clips yet,
    // or when one of the two rectangles lies where the other covers its pixels entirely.
    bool narrowToRect(const CGDeviceRect& rect) {
        GState& g = state();
        // Returning false sends the caller on to build a mask, while true means the clip is fully
        // up to date.
        if (g.clipMask) return false;
        const CGPixelBox pixels = rect.pixels(g.clipBox);
        if (!g.clipRect || contains(g.clipRect->interior, pixels)) {
            // Saves the columns of the clip box before the next line narrows it; row() needs the
            // old ones. Replacing the earlier rectangle loses nothing, since its interior holds
            // every pixel the new one touches.
            g.clipRect = ClipRect{rect, rect.interior(), g.clipBox.x0, g.clipBox.x1};
            g.clipBox = pixels.isEmpty() ? CGPixelBox{} : pixels;
            return true;
        }
        // If the new rectangle fully covers each pixel of the current box, it cuts nothing and the
        // old clip stands. If each has a fractional edge inside the other, neither can stand for
        // both, and a mask is needed.
        return contains(rect.interior(), g.clipBox);
    }

    // Turns a rectangle clip into the mask the general clip path narrows further.
    void materializeClipRect() {
        GState& g = state();
        if (!g.clipRect) return;
        auto mask = std::make_shared<ClipMask>();
        // Only the current box is covered, which may be smaller than the rectangle. Everything
        // starts at 255 and only pixels outside the interior are rewritten.
        mask->box = g.clipBox;
        if (!mask->box.isEmpty())
            mask->coverage.assign(static_cast<std::size_t>(mask->box.x1 - mask->box.x0) * (mask->box.y1 - mask->box.y0), 255);
        const CGPixelBox& in = g.clipRect->interior;
        for (int y = mask->box.y0; y < mask->box.y1; ++y) {
            // Casting away const is fine here, as the mask is still local and becomes shared only
            // when it is stored in the state.
            std::uint8_t* out = const_cast<std::uint8_t*>(mask->at(y, mask->box.x0));
            const bool innerRow = y >= in.y0 && y < in.y1;
            const CGDeviceRect::Row row = g.clipRect->row(y);
            for (int x = mask->box.x0; x < mask->box.x1; ++x)
                if (!innerRow || x < in.x0 || x >= in.x1)
                    out[x - mask->box.x0] = static_cast<std::uint8_t>(ClipRect::maskAt(row, x));
        }
        g.clipMask = std::move(mask);
        g.clipRect.reset();
    }

    void clipTo(const CGPath& devicePath, CGPathFillRule rule) {
        GState& g = state();
        const std::vector<CGPolyline> polys = devicePath.flattened(CGAffineTransform::identity(), 0.1);
        CGDeviceRect rect;
        if (!generalPathsOnly && CGDeviceRect::from(polys, rect)) {
            // A pixel-aligned rectangle narrows the box and needs no mask.
            if (rect.isPixelAligned()) {
                // Clamped while still floating point, because converting a value beyond the int
                // range is undefined.
                auto clampInt = [](CGFloat v, int hi) { return static_cast<int>(std::clamp<CGFloat>(v, 0, hi)); };
                // Any mask or rectangle clip stays in force. A mask finds its bytes through its
                // own box, so it does not mind the clip box becoming smaller.
                g.clipBox = g.clipBox.intersection({clampInt(rect.x0, width), clampInt(rect.y0, height),
                                                    clampInt(rect.x1, width), clampInt(rect.y1, height)});
                return;
            }
            if (g.antialias && narrowToRect(rect)) return;
        }
        // From here on an earlier clip is either a mask or just the box, so the row callback has a
        // single form to combine with.
        materializeClipRect();
        // Only the current clip box can be drawn in: the mask covers that, not the whole context.
        auto mask = std::make_shared<ClipMask>();
        mask->box = g.clipBox;
        // Starts at zero, so pixels the rasteriser does not report are clipped out.
        if (!mask->box.isEmpty())
            mask->coverage.assign(static_cast<std::size_t>(mask->box.x1 - mask->box.x0) * (mask->box.y1 - mask->box.y0), 0);
        // Begins inside out so that the first reported row sets all four sides: a row 5 covering
        // columns 3 to 9 gives {3, 5, 9, 6}.
        CGPixelBox touched{width, height, 0, 0};
        CGRasterizer raster;
        raster.addPolygons(polys);
        raster.render(g.clipBox, rule, g.antialias, [&](int y, int x0, int x1, float* coverage) {
            std::uint8_t* out = const_cast<std::uint8_t*>(mask->at(y, x0));
            const std::uint8_t* old = g.clipMask ? g.clipMask->at(y, x0) : nullptr;
            for (int x = x0; x < x1; ++x) {
                // The new coverage is multiplied by the old mask: half coverage over an old 128
                // gives 64.5 before truncation, stored as 64. The old mask is only read, as saved
                // states may share it.
                const float keep = old ? old[x - x0] * (1.0f / 255.0f) : 1.0f;
                out[x - x0] = static_cast<std::uint8_t>(coverage[x - x0] * keep * 255.0f + 0.5f);
            }
            touched = {std::min(touched.x0, x0), std::min(touched.y0, y), std::max(touched.x1, x1), std::max(touched.y1, y + 1)};
        });
        // Shrinks the box to the rows and columns that were reported, so later drawing skips the
        // rest. This must follow the render, which works on the old box.
        g.clipBox = g.clipBox.intersection(touched);
        g.clipMask = std::move(mask);
    }
};

void CGContext::setGeneralPathsOnly(bool generalOnly) { generalPathsOnly = generalOnly; }

CGContext::CGContext(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because destroying the unique_ptr needs the complete Impl.
CGContext::~CGContext() = default;

std::shared_ptr<CGContext> CGContext::create(void* data, int width, int height, std::size_t bitsPerComponent,
                                             std::size_t bytesPerRow, CGBitmapInfo bitmapInfo) {
    CGPixelLayout layout;
    if (bitsPerComponent != 8 || !CGPixelLayout::from(bitmapInfo, layout)) return nullptr;
    // Multiplied in 64 bits so that large sizes cannot wrap. The limit is 268,435,456 pixels, or 1
    // GiB at four bytes each.
    if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > (1LL << 28)) return nullptr;
    // A zero stride is filled in only when the context allocates its own memory. With caller
    // memory it stays zero and fails the next test.
    if (bytesPerRow == 0 && data == nullptr) bytesPerRow = static_cast<std::size_t>(width) * 4;
    if (bytesPerRow < static_cast<std::size_t>(width) * 4) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->width = width;
    impl->height = height;
    impl->bytesPerRow = bytesPerRow;
    impl->info = bitmapInfo;
    impl->layout = layout;
    if (data == nullptr) {
        impl->ownedBytes.assign(bytesPerRow * height, 0);
        data = impl->ownedBytes.data();
    }
    // The caller's memory is used directly and not owned, so it must outlive the context.
    impl->userBytes = static_cast<std::uint8_t*>(data);
    if (layout.isNative()) {
        impl->pixels = impl->userBytes;
        impl->stride = bytesPerRow;
    } else {
        impl->stride = static_cast<std::size_t>(width) * 4;
        impl->shadow.resize(impl->stride * height);
        impl->pixels = impl->shadow.data();
        // Existing pixels are brought in first, so drawing blends over them and rows written back
        // keep the parts that were not drawn.
        for (int y = 0; y < height; ++y)
            CGConvertToNative(impl->userBytes + bytesPerRow * y, impl->pixels + impl->stride * y, width, layout);
    }
    // The platform's bitmap contexts have their origin at the bottom left.
    impl->base = CGAffineTransform{1, 0, 0, -1, 0, static_cast<CGFloat>(height)};
    impl->state().clipBox = {0, 0, width, height};
    return std::make_shared<CGContext>(std::move(impl));
}

int CGContext::width() const { return impl_->width; }
int CGContext::height() const { return impl_->height; }
std::size_t CGContext::bytesPerRow() const { return impl_->bytesPerRow; }
CGBitmapInfo CGContext::bitmapInfo() const { return impl_->info; }
// Bytes in the caller's layout. When that is not native, drawing works from the shadow filled at
// creation, so changes made through this pointer are not seen by later drawing and are overwritten
// when their row is written back.
std::uint8_t* CGContext::data() { return impl_->userBytes; }

CGImageRef CGContext::makeImage() const {
    // Reads the native pixels, shadow or not, so the image needs no layout conversion here.
    return CGImage::create(impl_->width, impl_->height, impl_->pixels, impl_->stride);
}

void CGContext::saveGState() { impl_->stack.push_back(impl_->state()); }
void CGContext::restoreGState() {
    // An unmatched restore does nothing, which keeps the bottom state.
    if (impl_->stack.size() > 1) impl_->stack.pop_back();
}
void CGContext::translateBy(CGFloat x, CGFloat y) { concatenate(CGAffineTransform::translation(x, y)); }
void CGContext::scaleBy(CGFloat sx, CGFloat sy) { concatenate(CGAffineTransform::scale(sx, sy)); }
void CGContext::rotate(CGFloat angle) { concatenate(CGAffineTransform::rotation(angle)); }
// The new transform acts on points before the existing one. After translating by 10 and then
// scaling by 2, x = 1 becomes 2 and then 12.
void CGContext::concatenate(const CGAffineTransform& t) { impl_->state().ctm = t.concatenating(impl_->state().ctm); }
CGAffineTransform CGContext::ctm() const { return impl_->state().ctm; }
CGAffineTransform CGContext::userToDevice() const { return impl_->toDevice(); }

void CGContext::setFillColor(const CGColor& color) { impl_->state().fill = color; }
void CGContext::setStrokeColor(const CGColor& color) { impl_->state().stroke = color; }
void CGContext::setLineWidth(CGFloat width) { impl_->state().lineWidth = width; }
void CGContext::setLineCap(CGLineCap cap) { impl_->state().cap = cap; }
void CGContext::setLineJoin(CGLineJoin join) { impl_->state().join = join; }
void CGContext::setMiterLimit(CGFloat limit) { impl_->state().miterLimit = limit; }
void CGContext::setLineDash(CGFloat phase, const std::vector<CGFloat>& lengths) {
    impl_->state().dashPhase = phase;
    impl_->state().dashes = lengths;
}
// Stored as given, so alpha() returns the same value; the row painter clamps it to 0...1 when
// drawing.
void CGContext::setAlpha(CGFloat alpha) { impl_->state().alpha = alpha; }
void CGContext::setBlendMode(CGBlendMode mode) { impl_->state().blend = mode; }
void CGContext::setShouldAntialias(bool antialias) { impl_->state().antialias = antialias; }
CGInterpolationQuality CGContext::interpolationQuality() const { return impl_->state().interpolation; }
void CGContext::setInterpolationQuality(CGInterpolationQuality q) { impl_->state().interpolation = q; }
CGColor CGContext::fillColor() const { return impl_->state().fill; }
CGBlendMode CGContext::blendMode() const { return impl_->state().blend; }
CGFloat CGContext::alpha() const { return impl_->state().alpha; }

void CGContext::beginPath() { impl_->path = CGPath(); }
void CGContext::move(CGPoint to) { impl_->path.move(to.applying(impl_->toDevice())); }
void CGContext::addLine(CGPoint to) { impl_->path.addLine(to.applying(impl_->toDevice())); }
void CGContext::addLines(const std::vector<CGPoint>& between) {
    // The first point starts a new subpath and the others extend it; an empty list leaves the path
    // unchanged.
    for (std::size_t i = 0; i < between.size(); ++i) i == 0 ? move(between[i]) : addLine(between[i]);
}
void CGContext::addQuadCurve(CGPoint to, CGPoint control) {
    const CGAffineTransform t = impl_->toDevice();
    impl_->path.addQuadCurve(to.applying(t), control.applying(t));
}
void CGContext::addCurve(CGPoint to, CGPoint c1, CGPoint c2) {
    const CGAffineTransform t = impl_->toDevice();
    impl_->path.addCurve(to.applying(t), c1.applying(t), c2.applying(t));
}
void CGContext::addArc(CGPoint center, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise) {
    const CGAffineTransform t = impl_->toDevice();
    CGPath arc;
    // Starting from the current point makes the arc continue the subpath with a line.
    const bool continuing = !impl_->path.isEmpty();
    // The arc is built in user space, so uneven scaling turns it into an ellipse. The current
    // point is in device space and has to be mapped back first.
    if (continuing) arc.move(impl_->path.currentPoint().applying(t.inverted()));
    arc.addArc(center, radius, startAngle, endAngle, clockwise);
    const auto& elements = arc.elements();
    // When continuing, element 0 is the helper move added above. Copying it would start a new
    // subpath and break the join.
    for (std::size_t i = continuing ? 1 : 0; i < elements.size(); ++i) impl_->path.append(elements[i], t);
}
void CGContext::addRect(const CGRect& rect) {
    CGPath p;
    p.addRect(rect);
    addPath(p);
}
void CGContext::addEllipse(const CGRect& rect) {
    CGPath p;
    p.addEllipse(rect);
    addPath(p);
}
void CGContext::addPath(const CGPath& path) { impl_->path.addPath(path, impl_->toDevice()); }
void CGContext::closePath() { impl_->path.closeSubpath(); }
bool CGContext::isPathEmpty() const { return impl_->path.isEmpty(); }
CGRect CGContext::boundingBoxOfPath() const {
    // This is the device box mapped back, so under a rotation it can be larger than the path's own
    // box in user space.
    return impl_->path.boundingBox().applying(impl_->toDevice().inverted());
}

void CGContext::fillPath(CGPathFillRule rule) {
    impl_->fillDevicePath(impl_->path, rule, CGSolidPaint(impl_->state().fill));
    // Painting uses up the path; the next drawing starts from an empty one.
    beginPath();
}

void CGContext::strokePath() {
    impl_->strokeDevicePath(impl_->path);
    beginPath();
}

void CGContext::drawPath(CGPathDrawingMode mode) {
    const CGPath path = impl_->path;
    if (mode == CGPathDrawingMode::fill || mode == CGPathDrawingMode::fillStroke)
        impl_->fillDevicePath(path, CGPathFillRule::winding, CGSolidPaint(impl_->state().fill));
    if (mode == CGPathDrawingMode::eoFill || mode == CGPathDrawingMode::eoFillStroke)
        impl_->fillDevicePath(path, CGPathFillRule::evenOdd, CGSolidPaint(impl_->state().fill));
    // The stroke comes after the fill and so lies on top of it, including the inner half of the
    // line.
    if (mode == CGPathDrawingMode::stroke || mode == CGPathDrawingMode::fillStroke ||
        mode == CGPathDrawingMode::eoFillStroke)
        impl_->strokeDevicePath(path);
    beginPath();
}

void CGContext::fill(const CGRect& rect) { fill(std::vector<CGRect>{rect}); }

void CGContext::fill(const std::vector<CGRect>& rects) {
    CGPath p;
    // All rectangles go into one path and are painted in one pass, so a translucent colour is
    // blended once where they overlap. The current path is not involved.
    for (const CGRect& r : rects) p.addRect(r);
    impl_->fillDevicePath(p.copy(impl_->toDevice()), CGPathFillRule::winding, CGSolidPaint(impl_->state().fill));
}

void CGContext::stroke(const CGRect& rect) {
    CGPath p;
    p.addRect(rect);
    impl_->strokeDevicePath(p.copy(impl_->toDevice()));
}

void CGContext::stroke(const CGRect& rect, CGFloat width) {
    // The save and restore confine the new width to this one stroke.
    saveGState();
    setLineWidth(width);
    stroke(rect);
    restoreGState();
}

void CGContext::fillEllipse(const CGRect& rect) {
    CGPath p;
    p.addEllipse(rect);
    impl_->fillDevicePath(p.copy(impl_->toDevice()), CGPathFillRule::winding, CGSolidPaint(impl_->state().fill));
}

void CGContext::strokeEllipse(const CGRect& rect) {
    CGPath p;
    p.addEllipse(rect);
    impl_->strokeDevicePath(p.copy(impl_->toDevice()));
}

void CGContext::strokeLineSegments(const std::vector<CGPoint>& between) {
    CGPath p;
    // Points are taken in pairs: five points give two segments and the last is ignored. Adding to
    // i, rather than subtracting from the size, avoids wrapping when the list is empty.
    for (std::size_t i = 0; i + 1 < between.size(); i += 2) {
        p.move(between[i]);
        p.addLine(between[i + 1]);
    }
    impl_->strokeDevicePath(p.copy(impl_->toDevice()));
}

void CGContext::clear(const CGRect& rect) {
    saveGState();
    // Copy mode with a clear colour replaces the destination, where normal blending of a
    // transparent colour would change nothing. The clip still applies.
    setBlendMode(CGBlendMode::copy);
    setAlpha(1);
    setFillColor(CGColor::clear());
    fill(rect);
    restoreGState();
}

void CGContext::clip(const CGRect& rect) {
    CGPath p;
    p.addRect(rect);
    impl_->clipTo(p.copy(impl_->toDevice()), CGPathFillRule::winding);
}

void CGContext::clip(CGPathFillRule rule) {
    // Intersects with the existing clip, so a clip can only shrink; restoring a saved state is the
    // way to widen it again.
    impl_->clipTo(impl_->path, rule);
    beginPath();
}

CGRect CGContext::boundingBoxOfClipPath() const {
    // The box may be larger than the real clip, as the shape of a mask or fractional edges is not
    // taken into account.
    const CGPixelBox& b = impl_->state().clipBox;
    return CGRect(b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0).applying(impl_->toDevice().inverted());
}

void CGContext::draw(const CGImageRef& image, const CGRect& rect) {
    if (!image) return;
    // Row 0 of the image lands at the rectangle's maximum y: upright in a y-up space.
    const CGRect r = rect.standardized();
    // For a 10-row image in a rectangle from y 20 to 70, the vertical scale is -5: row 0 lands at
    // 70 and the end of row 9 at 20.
    drawImage(image, {r.width() / image->width(), 0, 0, -r.height() / image->height(), r.minX(), r.maxY()});
}

void CGContext::drawImage(const CGImageRef& image, const CGAffineTransform& imageToUser) {
    if (!image) return;
    const CGAffineTransform toDevice = imageToUser.concatenating(impl_->toDevice());
    // A collapsed or non-finite mapping cannot be inverted to find image pixels, so nothing is
    // drawn.
    if (toDevice.determinant() == 0 || !std::isfinite(toDevice.determinant())) return;
    CGPath p;
    // The image's own pixel rectangle is the shape to fill, and the same transform places both it
    // and the pixels inside it.
    p.addRect(CGRect(0, 0, image->width(), image->height()));
    const bool smooth = impl_->state().interpolation != CGInterpolationQuality::none;
    impl_->fillDevicePath(p.copy(toDevice), CGPathFillRule::winding, CGImagePaint(image, toDevice, smooth));
}

void CGContext::drawLinearGradient(const CGGradient& gradient, CGPoint start, CGPoint end, unsigned options) {
    // A gradient paints the whole clip region; the current path plays no part and is kept.
    impl_->fillClipRegion(CGLinearGradientPaint(gradient, start, end, options, impl_->toDevice()));
}

void CGContext::drawRadialGradient(const CGGradient& gradient, CGPoint startCenter, CGFloat startRadius,
                                   CGPoint endCenter, CGFloat endRadius, unsigned options) {
    impl_->fillClipRegion(
        CGRadialGradientPaint(gradient, startCenter, startRadius, endCenter, endRadius, options, impl_->toDevice()));
}

void CGContext::drawText(const std::string& utf8, CGPoint baselineOrigin, const CGFont& font, CGFloat pointSize) {
    const CGAffineTransform t = impl_->toDevice();
    if (generalPathsOnly) {
        const CGPath glyphs = font.textPath(utf8, pointSize, baselineOrigin);
        return impl_->fillDevicePath(glyphs.copy(t), CGPathFillRule::winding, CGSolidPaint(impl_->state().fill));
    }
    // Rasterised with the baseline in the first pixel; drawn moved by whole pixels.
    const CGPoint at = baselineOrigin.applying(t);
    // Keeps the whole-pixel part well within int, whose maximum is about 2.1e9, leaving room to
    // add row offsets in paintRows.
    if (!std::isfinite(at.x) || !std::isfinite(at.y) || std::fabs(at.x) > 1e9 || std::fabs(at.y) > 1e9) return;
    // At x 12.25 the parts are 12 and 0.25, so the same text at 40.25 can reuse the rows. Floor
    // keeps the fraction positive: -0.25 gives -1 and 0.75.
    const double ix = std::floor(at.x), iy = std::floor(at.y);
    const bool antialias = impl_->state().antialias;
    std::string key = utf8;
    // The zero byte keeps the text and the font path apart, so "ab" with "c" and "a" with "bc" get
    // different keys.
    key.push_back('\0');
    key += font.path();
    key.push_back('\0');
    // Everything else that affects the glyph coverage. The whole-pixel position, colour, alpha and
    // clip are left out because paintRows applies them on each draw; a new input to the shape must
    // be added here.
    const double numbers[] = {pointSize, t.a, t.b, t.c, t.d, at.x - ix, at.y - iy, antialias ? 1.0 : 0.0};
    key.append(reinterpret_cast<const char*>(numbers), sizeof(numbers));
    const auto rows = CGTextCoverage::find(key, [&] {
        const CGPath glyphs = font.textPath(utf8, pointSize, baselineOrigin)
                                  .copy(t.concatenating(CGAffineTransform::translation(-ix, -iy)));
        CGCoverageRows made;
        const CGRect bounds = glyphs.boundingBox();
        // Text without visible shapes, such as spaces, gives an empty set of rows, which paints
        // nothing.
        if (bounds.isNull() || bounds.isEmpty()) return made;
        // One pixel of margin on each side. The box follows the glyphs and not the clip, since the
        // rows may be drawn again elsewhere or under another clip.
        const CGPixelBox box{static_cast<int>(std::floor(bounds.minX())) - 1, static_cast<int>(std::floor(bounds.minY())) - 1,
                             static_cast<int>(std::ceil(bounds.maxX())) + 1, static_cast<int>(std::ceil(bounds.maxY())) + 1};
        CGRasterizer raster;
        raster.addPolygons(glyphs.flattened(CGAffineTransform::identity(), 0.1));
        raster.render(box, CGPathFillRule::winding, antialias, [&](int y, int x0, int x1, float* coverage) {
            // The offset is taken before the values are appended. An index is kept, not a pointer,
            // because the vector may move as it grows.
            made.rows.push_back({y, x0, x1, made.coverage.size()});
            made.coverage.insert(made.coverage.end(), coverage, coverage + (x1 - x0));
        });
        return made;
    });
    impl_->paintRows(*rows, static_cast<int>(ix), static_cast<int>(iy), CGSolidPaint(impl_->state().fill));
}
