#include "Platform/QuartzCore/CADamage.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/QuartzCore/CALayer.h"

namespace {

// At most this many rectangles are drawn per frame; more are joined.
constexpr std::size_t kMaxRects = 8;
// Two rectangles are joined when their joint box is at most this much larger than both.
constexpr double kJoinWaste = 1.25;
// Beyond this many rectangles they are simply boxed together.
constexpr std::size_t kManyRects = 64;

struct Record {
    std::mutex mutex;
    std::unordered_set<CALayer*> changed;
    // Layers changed only in a part of their contents, and where.
    std::unordered_map<const CALayer*, CGRect> parts;
    std::atomic<std::size_t> partCount{0};
    // Places of layers that were shown and have gone away since.
    std::vector<CGRect> vanished;
    // The frame the last collect() made; boxes stamped with it are current.
    std::atomic<std::uint64_t> frame{1};
};

Record& record() {
    static Record* shared = new Record();  // layers may die during exit
    return *shared;
}

bool isBlank(const CGRect& r) { return r.isNull() || r.isEmpty(); }

CGRect joined(const CGRect& a, const CGRect& b) {
    if (isBlank(a)) return b;
    if (isBlank(b)) return a;
    return a.unionWith(b);
}

// Outward to whole pixels.
CGRect pixelAligned(const CGRect& r) {
    const CGFloat x0 = std::floor(r.minX()), y0 = std::floor(r.minY());
    return {x0, y0, std::ceil(r.maxX()) - x0, std::ceil(r.maxY()) - y0};
}

double area(const CGRect& r) { return isBlank(r) ? 0 : r.width() * r.height(); }

}  // namespace

class CADamageWalk {
public:
    CADamageWalk(double time, std::uint64_t previous, std::uint64_t frame,
                 const std::unordered_map<const CALayer*, CGRect>& parts)
        : time_(time), previous_(previous), frame_(frame), parts_(parts) {}

    // The subtree's box on screen (clipped to what its ancestors let show).
    CGRect visit(CALayer& layer, const CGAffineTransform& parentToDevice, const CGRect& clip);

    std::vector<CGRect> damage;

private:
    double time_;
    std::uint64_t previous_, frame_;
    const std::unordered_map<const CALayer*, CGRect>& parts_;
};

class CADamageAccess {
public:
    static bool& dirty(CALayer& l) { return l.dirty_; }
    static CGRect& box(CALayer& l) { return l.screenBox_; }
    static std::uint64_t& frame(CALayer& l) { return l.screenFrame_; }
    static std::uint64_t& digest(CALayer& l) { return l.drawnDigest_; }
    static bool dirty(const CALayer& l) { return l.dirty_; }
    static const CGRect& box(const CALayer& l) { return l.screenBox_; }
    static std::uint64_t frame(const CALayer& l) { return l.screenFrame_; }
};

CGRect CADamageWalk::visit(CALayer& layer, const CGAffineTransform& parentToDevice, const CGRect& clip) {
    using A = CADamageAccess;
    const CALayer::Presentation p = layer.presentation(time_);
    if (layer.isHidden() || p.opacity <= 0) return CGRect::null();
    const CGAffineTransform toDevice =
        CALayer::geometryTransform(p.bounds, p.position, layer.anchorPoint(), p.transform).concatenating(parentToDevice);
    const CGRect own = p.bounds.applying(toDevice);
    const CGRect inner = layer.masksToBounds() ? own.intersection(clip) : clip;
    CGRect box = own;
    if (!isBlank(inner) || !layer.masksToBounds())
        for (const auto& sub : layer.sublayers()) box = joined(box, visit(*sub, toDevice, inner));
    if (layer.masksToBounds()) box = own;
    if (layer.shadowColor && layer.shadowOpacity > 0) {
        const CGFloat scale = std::sqrt(std::abs(parentToDevice.a * parentToDevice.d - parentToDevice.b * parentToDevice.c));
        const CGFloat reach = std::ceil(3 * std::max<CGFloat>(0, layer.shadowRadius) * scale) + 2;
        const CGPoint shift = CGPoint{layer.shadowOffset.width, layer.shadowOffset.height}.applying(
            CGAffineTransform{parentToDevice.a, parentToDevice.b, parentToDevice.c, parentToDevice.d, 0, 0});
        const CGRect shape = layer.shadowPath ? layer.shadowPath->boundingBox().applying(toDevice) : box;
        box = joined(box, shape.offsetBy(shift.x, shift.y).insetBy(-reach, -reach));
    }
    box = box.intersection(clip);

    const std::uint64_t digest = layer.appearanceDigest();
    const bool maskChanged = layer.mask() && A::dirty(*layer.mask());
    const bool changed = A::dirty(layer) || layer.hasAnimations() || maskChanged || digest != A::digest(layer);
    const auto found = changed && A::dirty(layer) ? parts_.find(&layer) : parts_.end();
    const bool partOfContents = found != parts_.end() && !layer.hasAnimations() && !maskChanged &&
                                digest == A::digest(layer) && A::frame(layer) == previous_ && box == A::box(layer) &&
                                layer.contents() && layer.contentsGravity() == CALayerContentsGravity::resize;
    if (partOfContents) {
        // Only a part of the picture changed, in place: where it shows, grown for the filtering.
        const CGRect& part = found->second;
        const CGFloat sx = p.bounds.width() / layer.contents()->width();
        const CGFloat sy = p.bounds.height() / layer.contents()->height();
        const CGRect shown{p.bounds.minX() + part.minX() * sx, p.bounds.minY() + part.minY() * sy,
                           part.width() * sx, part.height() * sy};
        damage.push_back(shown.insetBy(-2 * sx, -2 * sy).applying(toDevice).insetBy(-3, -3).intersection(box));
    } else if (changed) {
        if (A::frame(layer) == previous_) damage.push_back(A::box(layer));
        damage.push_back(box);
    }
    A::box(layer) = box;
    A::frame(layer) = frame_;
    A::digest(layer) = digest;
    return box;
}

std::vector<CGRect> CADamage::collect(const CALayer& root, const CGAffineTransform& rootToDevice, const CGRect& screen) {
    Record& r = record();
    std::unordered_set<CALayer*> changed;
    std::unordered_map<const CALayer*, CGRect> parts;
    std::vector<CGRect> vanished;
    std::uint64_t previous, frame;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        changed.swap(r.changed);
        parts.swap(r.parts);
        r.partCount = 0;
        vanished.swap(r.vanished);
        previous = r.frame;
        frame = ++r.frame;
    }
    CADamageWalk walk(RunLoop::main().now(), previous, frame, parts);
    walk.visit(const_cast<CALayer&>(root), rootToDevice, screen);
    for (CALayer* layer : changed) {
        // Changed but not shown now: it was hidden, taken out of the tree or covered by a hidden ancestor.
        if (CADamageAccess::frame(*layer) == previous) walk.damage.push_back(CADamageAccess::box(*layer));
        CADamageAccess::dirty(*layer) = false;
    }
    walk.damage.insert(walk.damage.end(), vanished.begin(), vanished.end());
    std::vector<CGRect> rects;
    for (const CGRect& rect : walk.damage) {
        const CGRect clipped = pixelAligned(rect.intersection(screen)).intersection(screen);
        if (!isBlank(clipped)) rects.push_back(clipped);
    }
    return merged(std::move(rects), kMaxRects);
}

void CADamage::discard() {
    Record& r = record();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (CALayer* layer : r.changed) CADamageAccess::dirty(*layer) = false;
    r.changed.clear();
    r.parts.clear();
    r.partCount = 0;
    r.vanished.clear();
    ++r.frame;  // what was on screen is no longer known to be there
}

bool CADamage::pending() {
    Record& r = record();
    std::lock_guard<std::mutex> lock(r.mutex);
    return !r.changed.empty() || !r.vanished.empty() || CALayer::runningAnimationCount() > 0;
}

const CGRect* CADamage::screenBox(const CALayer& layer) {
    return CADamageAccess::frame(layer) == record().frame.load() ? &CADamageAccess::box(layer) : nullptr;
}

std::vector<CGRect> CADamage::merged(std::vector<CGRect> rects, std::size_t limit) {
    rects.erase(std::remove_if(rects.begin(), rects.end(), isBlank), rects.end());
    if (rects.size() > kManyRects) {
        // A whole screen changing: one box, without the quadratic search.
        CGRect all = CGRect::null();
        for (const CGRect& rect : rects) all = joined(all, rect);
        return {all};
    }
    for (bool again = true; again;) {
        again = false;
        for (std::size_t i = 0; i < rects.size() && !again; ++i)
            for (std::size_t j = i + 1; j < rects.size() && !again; ++j) {
                const CGRect both = rects[i].unionWith(rects[j]);
                const bool overlap = !isBlank(rects[i].intersection(rects[j]));
                if (overlap || area(both) <= kJoinWaste * (area(rects[i]) + area(rects[j]))) {
                    rects[i] = both;
                    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                    again = true;
                }
            }
    }
    while (rects.size() > std::max<std::size_t>(1, limit)) {
        // Join the pair whose joint box adds the least.
        std::size_t bi = 0, bj = 1;
        double best = -1;
        for (std::size_t i = 0; i < rects.size(); ++i)
            for (std::size_t j = i + 1; j < rects.size(); ++j) {
                const double waste = area(rects[i].unionWith(rects[j])) - area(rects[i]) - area(rects[j]);
                if (best < 0 || waste < best) best = waste, bi = i, bj = j;
            }
        rects[bi] = rects[bi].unionWith(rects[bj]);
        rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(bj));
    }
    return rects;
}

bool CADamage::changed(const CALayer& layer) { return CADamageAccess::dirty(layer); }

CGRect CADamage::contentsPart(const CALayer& layer) {
    Record& r = record();
    if (r.partCount == 0) return CGRect::null();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto found = r.parts.find(&layer);
    return found == r.parts.end() ? CGRect::null() : found->second;
}

void CADamage::setContentsPart(const CALayer& layer, const CGRect& part) {
    if (!CADamageAccess::dirty(layer) || isBlank(part)) return;
    Record& r = record();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.parts[&layer] = part;
    r.partCount = r.parts.size();
}

void CADamage::noteChanged(CALayer& layer) {
    Record& r = record();
    if (CADamageAccess::dirty(layer)) {
        // A further change: no longer a part of the contents alone.
        if (r.partCount == 0) return;
        std::lock_guard<std::mutex> lock(r.mutex);
        r.parts.erase(&layer);
        r.partCount = r.parts.size();
        return;
    }
    std::lock_guard<std::mutex> lock(r.mutex);
    CADamageAccess::dirty(layer) = true;
    r.changed.insert(&layer);
}

void CADamage::noteDestroyed(CALayer& layer) {
    Record& r = record();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (CADamageAccess::dirty(layer)) r.changed.erase(&layer);
    if (r.parts.erase(&layer) != 0) r.partCount = r.parts.size();
    if (CADamageAccess::frame(layer) == r.frame) r.vanished.push_back(CADamageAccess::box(layer));
}
