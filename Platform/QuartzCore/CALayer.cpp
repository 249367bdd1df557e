/*
 * Keeps the layer tree's model values, its parent links and its running animations. Changes made
 * through the setters, the tree methods and the animation methods end in didChange(), which moves
 * a global counter and marks the layer for CADamage. A parent owns its sublayers while a sublayer
 * refers back weakly, and conversions between layers walk those back links up to the root.
 * Animations leave the model values alone: presentation() blends them over a copy for a given
 * time, and a run loop timer removes each one when it ends.
 */
#include "Platform/QuartzCore/CALayer.h"

#include <cmath>

#include <algorithm>
#include <atomic>

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/QuartzCore/CADamage.h"
#include "Platform/QuartzCore/CARenderer.h"

namespace {

std::atomic<std::uint64_t> changes{0};
// Raised in addAnimation() and lowered wherever an entry leaves animations_: on finishing, on
// removal and in the destructor. A new exit path must lower it too.
std::atomic<std::size_t> runningAnimations{0};
std::atomic<std::uint64_t> animationSerials{0};

// Concatenates from the layer upwards, so the layer's own transform applies first and the root's
// last. The root's own position and transform are included, so the result lies in the space around
// the root, not in its bounds.
CGAffineTransform toRoot(const CALayer* layer) {
    CGAffineTransform t;
    for (const CALayer* l = layer; l != nullptr; l = l->superlayer().get()) t = t.concatenating(l->transformToSuperlayer());
    return t;
}

template <typename T>
T lerp(const T& a, const T& b, double p);
template <>
double lerp(const double& a, const double& b, double p) { return a + (b - a) * p; }
template <>
CGPoint lerp(const CGPoint& a, const CGPoint& b, double p) { return {lerp(a.x, b.x, p), lerp(a.y, b.y, p)}; }
template <>
CGRect lerp(const CGRect& a, const CGRect& b, double p) {
    return {lerp(a.origin, b.origin, p), CGSize{lerp(a.size.width, b.size.width, p), lerp(a.size.height, b.size.height, p)}};
}
template <>
CGAffineTransform lerp(const CGAffineTransform& a, const CGAffineTransform& b, double p) {
    return {lerp(a.a, b.a, p), lerp(a.b, b.b, p), lerp(a.c, b.c, p), lerp(a.d, b.d, p), lerp(a.tx, b.tx, p), lerp(a.ty, b.ty, p)};
}

// Interpolates one animated value of type T; leaves `value` alone when the types do not fit.
template <typename T>
void blend(T& value, const CABasicAnimation& animation, double progress, bool started) {
    // A missing end falls back to the value passed in: with an opacity of 1, a fromValue of 0 and
    // no toValue, progress 0.25 gives 0.25.
    const T* from = animation.fromValue ? std::get_if<T>(&*animation.fromValue) : nullptr;
    const T* to = animation.toValue ? std::get_if<T>(&*animation.toValue) : nullptr;
    T start = from ? *from : value;
    T end = to ? *to : value;
    // Before its begin time an animation already shows its start value, since the model may hold
    // the final one.
    value = started ? lerp(start, end, progress) : start;
}

}  // namespace

CALayer::CALayer() = default;

CALayer::~CALayer() {
    CADamage::noteDestroyed(*this);
    // The timers are cancelled here because they would otherwise stay scheduled for entries that
    // no longer exist.
    for (auto& [key, running] : animations_) {
        RunLoop::main().cancel(running.timer);
        --runningAnimations;
    }
}

std::uint64_t CALayer::changeCount() { return changes.load(); }
std::size_t CALayer::runningAnimationCount() { return runningAnimations.load(); }
void CALayer::didChange() {
    ++changes;
    CADamage::noteChanged(*this);
}

std::uint64_t CALayer::appearanceDigest() const {
    // A shadow that is not drawn digests to 0 whatever its other fields hold, so changing the
    // offset or radius at zero opacity does not register.
    if (!shadowColor || shadowOpacity <= 0) return 0;
    std::uint64_t digest = CADigest(0, shadowOpacity);
    for (double v : {shadowColor->red, shadowColor->green, shadowColor->blue, shadowColor->alpha, shadowOffset.width,
                     shadowOffset.height, shadowRadius})
        digest = CADigest(digest, v);
    if (shadowPath) {
        const CGRect box = shadowPath->boundingBox();
        for (double v : {box.origin.x, box.origin.y, box.size.width, box.size.height}) digest = CADigest(digest, v);
    }
    return digest;
}

CGRect CALayer::frame() const {
    // Under a rotation this is the upright box around the turned bounds, so it can be larger than
    // the bounds.
    return CGRect{bounds_.origin, bounds_.size}.applying(transformToSuperlayer());
}

void CALayer::setFrame(const CGRect& frame) {
    CGRect f = frame.standardized();
    // The frame is the transformed bounds: under a scale or mirror the size is fitted
    // through it, so a flipped label keeps its size; other transforms keep the bounds.
    const CGAffineTransform& t = transform_;
    CGSize size = bounds_.size;
    // At a scale of 2, a frame of 100 by 40 gives bounds of 50 by 20. The absolute value keeps the
    // size positive under a mirror, and the zero tests avoid dividing by a collapsed scale.
    if (t.b == 0 && t.c == 0 && t.a != 0 && t.d != 0) size = {f.size.width / std::fabs(t.a), f.size.height / std::fabs(t.d)};
    // The position is where the anchor lands, not the corner: a frame at (10, 20) sized 100 by 40
    // with the default anchor gives (60, 40).
    const CGPoint position{f.origin.x + anchorPoint_.x * f.size.width, f.origin.y + anchorPoint_.y * f.size.height};
    // Layout sets the same frames again and again: only a real move is a change.
    if (size == bounds_.size && position == position_) return;
    bounds_.size = size;
    position_ = position;
    didChange();
}

void CALayer::setBounds(const CGRect& bounds) {
    if (bounds == bounds_) return;
    bounds_ = bounds;
    didChange();
}
void CALayer::setPosition(const CGPoint& position) {
    if (position == position_) return;
    position_ = position;
    didChange();
}
void CALayer::setAnchorPoint(const CGPoint& anchor) { anchorPoint_ = anchor; didChange(); }
void CALayer::setZPosition(CGFloat z) { zPosition_ = z; didChange(); }
void CALayer::setAffineTransform(const CGAffineTransform& transform) {
    if (transform == transform_) return;
    transform_ = transform;
    didChange();
}

CGAffineTransform CALayer::transformToSuperlayer() const {
    return geometryTransform(bounds_, position_, anchorPoint_, transform_);
}

CGAffineTransform CALayer::geometryTransform(const CGRect& bounds, const CGPoint& position, const CGPoint& anchor,
                                             const CGAffineTransform& transform) {
    // The anchor is taken in bounds space, origin included, which is why moving the bounds origin
    // scrolls the sublayers. Bounds at (0, 100) sized 200 by 50 put the default anchor at (100,
    // 125); with a position of (100, 25), the point (0, 100) lands at (0, 0).
    CGFloat ax = bounds.origin.x + anchor.x * bounds.size.width;
    CGFloat ay = bounds.origin.y + anchor.y * bounds.size.height;
    // The order matters: the anchor goes to zero first, so that the transform turns and scales
    // about it, and only then does the result move to the position.
    return CGAffineTransform::translation(-ax, -ay)
        .concatenating(transform)
        .concatenating(CGAffineTransform::translation(position.x, position.y));
}

void CALayer::setOpacity(float opacity) {
    // Clamped before the comparison, so setting 1.5 on an opaque layer is no change.
    opacity = std::clamp(opacity, 0.0f, 1.0f);
    if (opacity == opacity_) return;
    opacity_ = opacity;
    didChange();
}
void CALayer::setHidden(bool hidden) {
    if (hidden == hidden_) return;
    hidden_ = hidden;
    didChange();
}
void CALayer::setBackgroundColor(CALayerColor color) {
    if (color == backgroundColor_) return;
    backgroundColor_ = color;
    didChange();
}
void CALayer::setBorderWidth(CGFloat width) { borderWidth_ = std::max<CGFloat>(0, width); didChange(); }
void CALayer::setBorderColor(CALayerColor color) { borderColor_ = color; didChange(); }
void CALayer::setCornerRadius(CGFloat radius) { cornerRadius_ = std::max<CGFloat>(0, radius); didChange(); }
void CALayer::setMaskedCorners(unsigned corners) { maskedCorners_ = corners & kCALayerAllCorners; didChange(); }
void CALayer::setMasksToBounds(bool masks) { masksToBounds_ = masks; didChange(); }
void CALayer::setContents(CGImageRef image) {
    if (image == contents_) return;
    contents_ = std::move(image);
    didChange();
}
void CALayer::setContentsGravity(CALayerContentsGravity gravity) { contentsGravity_ = gravity; didChange(); }
void CALayer::setContentsScale(CGFloat scale) { contentsScale_ = scale > 0 ? scale : 1; didChange(); }
void CALayer::setMask(std::shared_ptr<CALayer> mask) { mask_ = std::move(mask); didChange(); }

void CALayer::addSublayer(const std::shared_ptr<CALayer>& layer) {
    insertSublayer(layer, sublayers_.size());
}

void CALayer::insertSublayer(const std::shared_ptr<CALayer>& layer, std::size_t index) {
    if (!layer || layer.get() == this) return;
    auto keep = layer;  // removing it from its old parent must not free it
    keep->removeFromSuperlayer();
    // Clamped after the removal, which may have shortened this very list: re-adding one of three
    // sublayers asks for index 3, but only two are left, so it goes in at 2, the top.
    index = std::min(index, sublayers_.size());
    sublayers_.insert(sublayers_.begin() + static_cast<std::ptrdiff_t>(index), keep);
    // The link is weak to avoid an ownership cycle, and it stays empty unless a shared_ptr owns
    // this parent.
    keep->superlayer_ = weak_from_this();
    // Only the newcomer's place changes on screen, not the whole of its new parent.
    keep->didChange();
}

void CALayer::insertSublayerBelow(const std::shared_ptr<CALayer>& layer, const CALayer* sibling) {
    auto it = std::find_if(sublayers_.begin(), sublayers_.end(), [&](auto& l) { return l.get() == sibling; });
    insertSublayer(layer, it == sublayers_.end() ? 0 : static_cast<std::size_t>(it - sublayers_.begin()));
}

void CALayer::insertSublayerAbove(const std::shared_ptr<CALayer>& layer, const CALayer* sibling) {
    auto it = std::find_if(sublayers_.begin(), sublayers_.end(), [&](auto& l) { return l.get() == sibling; });
    // An unknown sibling puts the layer on top.
    std::size_t index = it == sublayers_.end() ? sublayers_.size() : static_cast<std::size_t>(it - sublayers_.begin()) + 1;
    // The layer may already sit below the sibling: account for its removal.
    if (layer && layer->superlayer_.lock().get() == this) {
        // In the list L, A, S, putting L above S first computes index 3; L sits before that, so
        // the index drops to 2 and the outcome is A, S, L.
        auto old = std::find(sublayers_.begin(), sublayers_.end(), layer);
        if (old != sublayers_.end() && static_cast<std::size_t>(old - sublayers_.begin()) < index) --index;
    }
    insertSublayer(layer, index);
}

// Without a living parent no change is recorded. The caller must hold a reference during the call,
// as the erase may drop the parent's and didChange() still runs on this layer.
void CALayer::removeFromSuperlayer() {
    auto parent = superlayer_.lock();
    superlayer_.reset();
    if (!parent) return;
    auto& list = parent->sublayers_;
    list.erase(std::remove_if(list.begin(), list.end(), [&](auto& l) { return l.get() == this; }), list.end());
    didChange();
}

CGPoint CALayer::convertPointTo(const CGPoint& point, const CALayer* layer) const {
    CGPoint root = point.applying(toRoot(this));
    return layer ? root.applying(toRoot(layer).inverted()) : root;
}

CGPoint CALayer::convertPointFrom(const CGPoint& point, const CALayer* layer) const {
    CGPoint root = layer ? point.applying(toRoot(layer)) : point;
    return root.applying(toRoot(this).inverted());
}

CGRect CALayer::convertRectTo(const CGRect& rect, const CALayer* layer) const {
    CGAffineTransform t = toRoot(this);
    // Both transforms are joined before the rectangle is mapped. Going through a rectangle in root
    // space would take an upright box twice and grow the result under rotation.
    if (layer) t = t.concatenating(toRoot(layer).inverted());
    return rect.applying(t);
}

CGRect CALayer::convertRectFrom(const CGRect& rect, const CALayer* layer) const {
    CGAffineTransform t = layer ? toRoot(layer) : CGAffineTransform::identity();
    return rect.applying(t.concatenating(toRoot(this).inverted()));
}

bool CALayer::contains(const CGPoint& point) const { return bounds_.contains(point); }

// The nearest layer that has been told decides, starting with this one.
bool CALayer::isInWindow() const {
    for (const CALayer* l = this; l; l = l->superlayer_.lock().get())
        if (l->windowState_ != WindowState::untold) return l->windowState_ == WindowState::in;
    return true;
}

void CALayer::setInWindow(bool inWindow) {
    windowState_ = inWindow ? WindowState::in : WindowState::out;
    tellWindowChanged();
}

void CALayer::tellWindowChanged() {
    windowDidChange();
    // Layers of their own (no view tells them) follow this one.
    for (auto& sub : std::vector<std::shared_ptr<CALayer>>(sublayers_))
        if (sub->windowState_ == WindowState::untold) sub->tellWindowChanged();
}

void CALayer::setNeedsDisplay() { needsDisplay_ = true; didChange(); }

void CALayer::draw(const std::shared_ptr<CGContext>& context) {
    // Cleared before the delegate draws, so a setNeedsDisplay() made while drawing is not lost.
    needsDisplay_ = false;
    if (auto owner = delegate.lock()) owner->draw(*this, context);
}

void CALayer::render(const std::shared_ptr<CGContext>& context) { CARenderer::renderContents(*this, context); }

void CALayer::addAnimation(const std::shared_ptr<CABasicAnimation>& animation, const std::string& key) {
    if (!animation) return;
    // A key holds one animation at a time; the one it replaces gets its completion with false
    // before the new one starts.
    removeAnimation(key);
    RunningAnimation running;
    running.animation = animation;
    running.start = RunLoop::main().now();
    // The serial tells apart successive animations under one key, so that a timer can finish only
    // the animation it was made for.
    running.serial = ++animationSerials;
    std::weak_ptr<CALayer> weak = weak_from_this();
    std::uint64_t serial = running.serial;
    // The delay matches the end that presentation() computes: a beginTime of 0.5 and a duration of
    // 2 end 2.5 seconds from now. The weak capture keeps the timer from prolonging the layer's
    // life.
    running.timer = RunLoop::main().schedule(animation->beginTime + animation->duration, [weak, key, serial, animation] {
        if (auto layer = weak.lock()) layer->finishAnimation(key, serial);
        else if (animation->completion) animation->completion(true);
    });
    animations_.emplace_back(key, running);
    ++runningAnimations;
    didChange();
}

void CALayer::finishAnimation(const std::string& key, std::uint64_t serial) {
    auto it = std::find_if(animations_.begin(), animations_.end(),
                           [&](auto& entry) { return entry.first == key && entry.second.serial == serial; });
    if (it == animations_.end()) return;
    // Holds the animation past the erase, because its completion is called last, once the list and
    // the counter are settled and the callback may add or remove animations.
    auto animation = it->second.animation;
    animations_.erase(it);
    --runningAnimations;
    didChange();
    if (animation->completion) animation->completion(true);
}

std::shared_ptr<CABasicAnimation> CALayer::animationForKey(const std::string& key) const {
    for (auto& [name, running] : animations_) if (name == key) return running.animation;
    return nullptr;
}

void CALayer::removeAnimation(const std::string& key) {
    // The key may refer to the name inside the entry, as it does from removeAllAnimations(), so it
    // must not be read after the erase.
    auto it = std::find_if(animations_.begin(), animations_.end(), [&](auto& entry) { return entry.first == key; });
    if (it == animations_.end()) return;
    auto animation = it->second.animation;
    RunLoop::main().cancel(it->second.timer);
    animations_.erase(it);
    --runningAnimations;
    didChange();
    if (animation->completion) animation->completion(false);
}

// Takes the first entry anew each time because completions may change the list; an animation added
// by one of them is removed as well.
void CALayer::removeAllAnimations() {
    while (!animations_.empty()) removeAnimation(animations_.front().first);
}

std::vector<std::string> CALayer::animationKeys() const {
    std::vector<std::string> keys;
    for (auto& entry : animations_) keys.push_back(entry.first);
    return keys;
}

CALayer::Presentation CALayer::presentation(double time) const {
    Presentation p{bounds_, position_, transform_, opacity_};
    // Animations apply in the order they were added, each on the result of those before, so of two
    // on the same keyPath the later starts from or overrides the earlier. Other key paths change
    // nothing here.
    for (auto& [key, running] : animations_) {
        const CABasicAnimation& a = *running.animation;
        double begin = running.start + a.beginTime;
        bool started = time >= begin;
        // With a begin time of 11 and a duration of 2, time 12 gives 0.5. A duration of zero
        // counts as complete, which avoids the division.
        double fraction = a.duration > 0 ? (time - begin) / a.duration : 1.0;
        double progress = CAMediaTimingProgress(a.timingFunction, fraction);
        if (a.keyPath == "position") blend(p.position, a, progress, started);
        else if (a.keyPath == "bounds") blend(p.bounds, a, progress, started);
        else if (a.keyPath == "transform") blend(p.transform, a, progress, started);
        else if (a.keyPath == "opacity") {
            // Widened to double because blend() matches the stored type exactly, then clamped
            // since the animation's own values may leave the range 0 to 1.
            double value = p.opacity;
            blend(value, a, progress, started);
            p.opacity = static_cast<float>(std::clamp(value, 0.0, 1.0));
        }
    }
    return p;
}
