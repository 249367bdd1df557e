#include "Platform/QuartzCore/CARenderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "Platform/CoreGraphics/CGContext.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/QuartzCore/CADamage.h"
#include "Platform/QuartzCore/CALayer.h"

namespace {

// Control-point distance of a cubic quarter circle.
constexpr CGFloat kappa = 0.5522847498;

// The host's screen while renderOnScreen runs: layers it knows lie outside the area are skipped.
const CGContext* screenContext = nullptr;
CGRect screenArea;
// The opaque layer that paints the whole area over (CADamage::occluder): until it is reached only
// its superlayers are walked, without drawing, since nothing drawn before it would show.
std::shared_ptr<const CALayer> screenCover;

bool underCover(const CGContext& context) { return &context == screenContext && screenCover; }

CGAffineTransform layerToParent(const CALayer::Presentation& p, const CALayer& layer) {
    return CALayer::geometryTransform(p.bounds, p.position, layer.anchorPoint(), p.transform);
}

// What a layer and its visible sublayers may cover, in the layer's own space.
CGRect coverage(const CALayer& layer, const CALayer::Presentation& p, double time) {
    CGRect box = p.bounds;
    if (layer.masksToBounds()) return box;
    for (auto& sub : layer.sublayers()) {
        if (sub->isHidden()) continue;
        CALayer::Presentation q = sub->presentation(time);
        box = box.unionWith(coverage(*sub, q, time).applying(layerToParent(q, *sub)));
    }
    return box;
}

CGFloat clampedRadius(const CGRect& rect, CGFloat radius) {
    return std::max<CGFloat>(0, std::min({radius, rect.width() / 2, rect.height() / 2}));
}

CGRect placeContents(const CGRect& bounds, CGSize image, CALayerContentsGravity gravity) {
    CGFloat w = image.width, h = image.height;
    CGFloat x0 = bounds.minX(), y0 = bounds.minY(), bw = bounds.width(), bh = bounds.height();
    switch (gravity) {
    case CALayerContentsGravity::resize: return bounds;
    case CALayerContentsGravity::resizeAspect:
    case CALayerContentsGravity::resizeAspectFill: {
        if (w <= 0 || h <= 0) return bounds;
        CGFloat sx = bw / w, sy = bh / h;
        CGFloat s = gravity == CALayerContentsGravity::resizeAspect ? std::min(sx, sy) : std::max(sx, sy);
        return {x0 + (bw - w * s) / 2, y0 + (bh - h * s) / 2, w * s, h * s};
    }
    case CALayerContentsGravity::center: return {x0 + (bw - w) / 2, y0 + (bh - h) / 2, w, h};
    case CALayerContentsGravity::top: return {x0 + (bw - w) / 2, y0, w, h};
    case CALayerContentsGravity::bottom: return {x0 + (bw - w) / 2, y0 + bh - h, w, h};
    case CALayerContentsGravity::left: return {x0, y0 + (bh - h) / 2, w, h};
    case CALayerContentsGravity::right: return {x0 + bw - w, y0 + (bh - h) / 2, w, h};
    case CALayerContentsGravity::topLeft: return {x0, y0, w, h};
    case CALayerContentsGravity::topRight: return {x0 + bw - w, y0, w, h};
    case CALayerContentsGravity::bottomLeft: return {x0, y0 + bh - h, w, h};
    case CALayerContentsGravity::bottomRight: return {x0 + bw - w, y0 + bh - h, w, h};
    }
    return bounds;
}

// Draws a picture's pixels (rows top down) into rect of a y-down space.
void drawPicture(CGContext& context, const CGImageRef& image, const CGRect& rect) {
    if (!image || image->width() == 0 || image->height() == 0) return;
    auto map = CGAffineTransform::scale(rect.size.width / image->width(), rect.size.height / image->height())
                   .concatenating(CGAffineTransform::translation(rect.origin.x, rect.origin.y));
    context.drawImage(image, map);
}

void fillShape(CGContext& context, const CGPath& shape, const CGColor& color) {
    context.setFillColor(color);
    context.beginPath();
    context.addPath(shape);
    context.fillPath();
}

void drawBorder(CGContext& context, const CALayer& layer, const CGRect& bounds, CGFloat radius) {
    if (layer.borderWidth() <= 0 || !layer.borderColor()) return;
    CGFloat w = std::min({layer.borderWidth(), bounds.width() / 2, bounds.height() / 2});
    CGRect inner = bounds.insetBy(w, w);
    // The border lies inside the bounds: the ring between the outline and the outline inset.
    context.setFillColor(*layer.borderColor());
    context.beginPath();
    context.addPath(CARoundedRectPath(bounds, radius, layer.maskedCorners()));
    if (!inner.isEmpty()) context.addPath(CARoundedRectPath(inner, std::max<CGFloat>(0, radius - w), layer.maskedCorners()));
    context.fillPath(CGPathFillRule::evenOdd);
}

// Sublayers in drawing order: by zPosition, ties in insertion order.
std::vector<const CALayer*> drawingOrder(const CALayer& layer) {
    std::vector<const CALayer*> order;
    for (auto& sub : layer.sublayers()) order.push_back(sub.get());
    std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->zPosition() < b->zPosition(); });
    return order;
}

void renderInOwnSpace(const CALayer& layer, const CALayer::Presentation& p, const std::shared_ptr<CGContext>& ctx) {
    CGContext& context = *ctx;
    CGRect bounds = p.bounds;
    CGFloat radius = clampedRadius(bounds, layer.cornerRadius());
    CGPath outline = CARoundedRectPath(bounds, radius, layer.maskedCorners());

    const bool covered = underCover(context);
    if (!covered && layer.backgroundColor() && layer.backgroundColor()->alpha > 0)
        fillShape(context, outline, *layer.backgroundColor());

    context.saveGState();
    // Under the cover, the area lies where this clip lets everything through.
    if (layer.masksToBounds() && !covered) {
        context.beginPath();
        context.addPath(outline);
        context.clip();
    }
    if (!covered && layer.contents()) {
        CGSize size{layer.contents()->width() / layer.contentsScale(), layer.contents()->height() / layer.contentsScale()};
        drawPicture(context, layer.contents(), placeContents(bounds, size, layer.contentsGravity()));
    }
    context.saveGState();
    if (!covered) const_cast<CALayer&>(layer).draw(ctx);
    context.restoreGState();
    for (const CALayer* sub : drawingOrder(layer)) CARenderer::render(*sub, ctx);
    context.restoreGState();

    drawBorder(context, layer, bounds, radius);
}

// The device pixels drawing can reach: the context's clip.
CGRect deviceBounds(const CGContext& context) {
    const CGRect all{0, 0, static_cast<CGFloat>(context.width()), static_cast<CGFloat>(context.height())};
    return context.boundingBoxOfClipPath().applying(context.userToDevice()).intersection(all);
}

// A transparent picture of the whole device pixels around `area`, in which the layer's own
// space lands where it would on the target; (x0, y0) is its place on the target.
std::shared_ptr<CGContext> offscreen(const CALayer& layer, const CALayer::Presentation& p,
                                     const std::shared_ptr<CGContext>& target, const CGRect& area, int& x0, int& y0) {
    x0 = static_cast<int>(std::floor(area.minX())), y0 = static_cast<int>(std::floor(area.minY()));
    int w = static_cast<int>(std::ceil(area.maxX())) - x0, h = static_cast<int>(std::ceil(area.maxY())) - y0;
    auto picture = CGContext::create(nullptr, w, h, 8, static_cast<std::size_t>(w) * 4, kCGImageAlphaPremultipliedLast);
    if (!picture) return nullptr;
    CGAffineTransform toDevice = layerToParent(p, layer).concatenating(target->userToDevice());
    auto wanted = toDevice.concatenating(CGAffineTransform::translation(-x0, -y0));
    picture->concatenate(wanted.concatenating(picture->userToDevice().inverted()));
    return picture;
}

// Draws a picture made by `offscreen` onto the target at device pixel (x, y).
void drawAtDevicePoint(const std::shared_ptr<CGContext>& target, const CGImageRef& image, CGFloat x, CGFloat y,
                       CGFloat alpha) {
    target->saveGState();
    target->concatenate(target->userToDevice().inverted());
    target->setAlpha(target->alpha() * alpha);
    target->drawImage(image, CGAffineTransform::translation(x, y));
    target->restoreGState();
}

// Renders into a transparent picture of the device area the layer covers, then
// composites it with the layer's opacity, so that overlapping sublayers fade as one.
void renderGroup(const CALayer& layer, const CALayer::Presentation& p, const std::shared_ptr<CGContext>& target,
                 double time) {
    CGAffineTransform toDevice = layerToParent(p, layer).concatenating(target->userToDevice());
    CGRect area = coverage(layer, p, time).applying(toDevice).intersection(deviceBounds(*target));
    if (area.isEmpty()) return;
    int x0 = 0, y0 = 0;
    auto group = offscreen(layer, p, target, area, x0, y0);
    if (!group) return;
    renderInOwnSpace(layer, p, group);
    drawAtDevicePoint(target, group->makeImage(), x0, y0, p.opacity);
}

// The layer's shadow: the alpha of what it draws (or of its shadow path), blurred by the
// shadow radius taken as the Gaussian's deviation, tinted, moved by the offset, under the layer.
void renderShadow(const CALayer& layer, const CALayer::Presentation& p, const std::shared_ptr<CGContext>& target,
                  double time) {
    const CGColor colour = *layer.shadowColor;
    const CGFloat strength = std::min<CGFloat>(1, layer.shadowOpacity) * colour.alpha * p.opacity;
    if (!(strength > 0)) return;
    const CGAffineTransform parent = target->userToDevice();
    const CGFloat scale = std::sqrt(std::abs(parent.a * parent.d - parent.b * parent.c));
    const double sigma = std::max<CGFloat>(0, layer.shadowRadius) * scale;
    const CGFloat reach = static_cast<CGFloat>(std::ceil(3 * sigma)) + 1;
    const CGSize offset = layer.shadowOffset;
    const CGPoint shift{parent.a * offset.width + parent.c * offset.height,
                        parent.b * offset.width + parent.d * offset.height};
    const CGAffineTransform toDevice = layerToParent(p, layer).concatenating(parent);
    const CGRect shape = layer.shadowPath ? layer.shadowPath->boundingBox() : coverage(layer, p, time);
    // Only what can blur onto the target, kept a blur's reach wide so the edge stays soft.
    const CGRect area = shape.applying(toDevice).insetBy(-reach, -reach).intersection(
        deviceBounds(*target).insetBy(-reach, -reach).offsetBy(-shift.x, -shift.y));
    if (area.isEmpty()) return;
    int x0 = 0, y0 = 0;
    auto picture = offscreen(layer, p, target, area, x0, y0);
    if (!picture) return;
    if (layer.shadowPath) fillShape(*picture, *layer.shadowPath, CGColor::black());
    else renderInOwnSpace(layer, p, picture);

    cv::Mat pixels(picture->height(), picture->width(), CV_8UC4, picture->data());
    cv::Mat alpha;
    cv::extractChannel(pixels, alpha, 3);
    if (sigma > 0.3) cv::GaussianBlur(alpha, alpha, cv::Size(0, 0), sigma);
    for (int y = 0; y < pixels.rows; ++y) {
        const std::uint8_t* a = alpha.ptr<std::uint8_t>(y);
        std::uint8_t* out = pixels.ptr<std::uint8_t>(y);
        for (int x = 0; x < pixels.cols; ++x, out += 4) {
            const CGFloat cover = a[x] * strength;
            out[0] = static_cast<std::uint8_t>(std::lround(colour.red * cover));
            out[1] = static_cast<std::uint8_t>(std::lround(colour.green * cover));
            out[2] = static_cast<std::uint8_t>(std::lround(colour.blue * cover));
            out[3] = static_cast<std::uint8_t>(std::lround(cover));
        }
    }
    drawAtDevicePoint(target, picture->makeImage(), x0 + shift.x, y0 + shift.y, 1);
}

}  // namespace


CGPath CARoundedRectPath(const CGRect& rect, CGFloat radius, unsigned corners) {
    CGRect r = rect.standardized();
    CGFloat rad = clampedRadius(r, radius);
    auto at = [&](unsigned corner) { return (corners & corner) ? rad : 0.0; };
    CGFloat tl = at(kCALayerMinXMinYCorner), tr = at(kCALayerMaxXMinYCorner);
    CGFloat bl = at(kCALayerMinXMaxYCorner), br = at(kCALayerMaxXMaxYCorner);
    CGFloat x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
    CGPath path;
    path.move({x0 + tl, y0});
    path.addLine({x1 - tr, y0});
    if (tr > 0) path.addCurve({x1, y0 + tr}, {x1 - tr + tr * kappa, y0}, {x1, y0 + tr - tr * kappa});
    path.addLine({x1, y1 - br});
    if (br > 0) path.addCurve({x1 - br, y1}, {x1, y1 - br + br * kappa}, {x1 - br + br * kappa, y1});
    path.addLine({x0 + bl, y1});
    if (bl > 0) path.addCurve({x0, y1 - bl}, {x0 + bl - bl * kappa, y1}, {x0, y1 - bl + bl * kappa});
    path.addLine({x0, y0 + tl});
    if (tl > 0) path.addCurve({x0 + tl, y0}, {x0, y0 + tl - tl * kappa}, {x0 + tl - tl * kappa, y0});
    path.closeSubpath();
    return path;
}

void CARenderer::render(const CALayer& layer, const std::shared_ptr<CGContext>& context) {
    if (!context) return;
    if (context.get() == screenContext) {
        const CGRect* box = CADamage::screenBox(layer);
        if (box && !box->intersects(screenArea)) return;
        if (screenCover && &layer == screenCover.get())
            screenCover.reset();
        else if (screenCover && !CADamage::isAncestor(layer, *screenCover))
            return;
    }
    double time = RunLoop::main().now();
    CALayer::Presentation p = layer.presentation(time);
    // Below half a byte level a layer changes no pixel under it: the first frame of a fade-in
    // draws nothing instead of a whole offscreen group.
    if (layer.isHidden() || p.opacity < 0.5 / 255) return;
    if (layer.shadowColor && layer.shadowOpacity > 0 && !underCover(*context)) renderShadow(layer, p, context, time);
    if (p.opacity < 1) {
        renderGroup(layer, p, context, time);
        return;
    }
    context->saveGState();
    context->concatenate(layerToParent(p, layer));
    renderInOwnSpace(layer, p, context);
    context->restoreGState();
}

void CARenderer::renderOnScreen(const CALayer& root, const std::shared_ptr<CGContext>& context, const CGRect& area) {
    if (!context) return;
    context->saveGState();
    context->clip(area.applying(context->userToDevice().inverted()));
    screenContext = context.get();
    screenArea = area;
    screenCover = CADamage::occluder(area);
    render(root, context);
    screenCover.reset();
    screenContext = nullptr;
    context->restoreGState();
}

void CARenderer::renderContents(const CALayer& layer, const std::shared_ptr<CGContext>& context) {
    if (!context) return;
    CALayer::Presentation p = layer.presentation(RunLoop::main().now());
    context->saveGState();
    context->translateBy(-p.bounds.origin.x, -p.bounds.origin.y);
    renderInOwnSpace(layer, p, context);
    context->restoreGState();
}

CGImageRef CARenderer::image(const CALayer& layer, CGFloat scale, bool opaque) {
    CGRect bounds = layer.bounds();
    int w = static_cast<int>(std::ceil(bounds.width() * scale));
    int h = static_cast<int>(std::ceil(bounds.height() * scale));
    auto context = CGContext::create(nullptr, w, h, 8, static_cast<std::size_t>(w) * 4, kCGImageAlphaPremultipliedLast);
    if (!context) return nullptr;
    if (opaque) {
        context->setFillColor(CGColor::black());
        context->fill(CGRect{0, 0, static_cast<CGFloat>(w), static_cast<CGFloat>(h)});
    }
    // A bitmap context is y-up: flip it so the layer tree draws y-down, in points.
    context->translateBy(0, h);
    context->scaleBy(scale, -scale);
    renderContents(layer, context);
    return context->makeImage();
}
