#include "Platform/QuartzCore/CADamage.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/QuartzCore/CALayer.h"
#include "Platform/QuartzCore/CAPixelRegion.h"

namespace {

// At most this many rectangles are drawn per frame; more are joined.
constexpr std::size_t kMaxRects = 8;
// Two rectangles are joined when their joint box is at most this much larger than both.
constexpr double kJoinWaste = 1.25;
// Beyond this many rectangles they are simply boxed together.
constexpr std::size_t kManyRects = 64;

// What is remembered of a layer whose pixels may move with its bounds origin.
struct Scroller {
    std::uint64_t frame = 0;  // the collect() that saw it last
    CGAffineTransform toDevice;
    CGRect own;
    CALayerColor background;
    CGFloat zPosition = 0;
};

struct Record {
    std::mutex mutex;
    std::unordered_map<const CALayer*, Scroller> scrollers;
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

bool isWhole(CGFloat v) { return std::abs(v - std::round(v)) < 1e-6; }

bool sameColor(const CALayerColor& a, const CALayerColor& b) {
    if (!a || !b) return !a && !b;
    return a->red == b->red && a->green == b->green && a->blue == b->blue && a->alpha == b->alpha;
}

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

// A damaged rectangle is split around an opaque layer only when it covers this much of it.
constexpr double kCoverShare = 0.5;

// The damaged rectangles of the last collect() that one opaque layer paints over entirely.
std::vector<std::pair<CGRect, std::weak_ptr<const CALayer>>>& coveredAreas() {
    static auto* shared = new std::vector<std::pair<CGRect, std::weak_ptr<const CALayer>>>();
    return *shared;
}

// Whether every pixel of the picture is opaque; remembered for the pictures seen last (main thread).
bool isOpaque(const CGImageRef& image) {
    static auto* known = new std::unordered_map<const CGImage*, std::pair<std::weak_ptr<const CGImage>, bool>>();
    if (auto found = known->find(image.get()); found != known->end() && found->second.first.lock() == image)
        return found->second.second;
    if (known->size() > 64) {
        for (auto it = known->begin(); it != known->end();) it = it->second.first.expired() ? known->erase(it) : ++it;
    }
    // Whole pixels at a time, so the loop vectorises: the alpha byte is the last of each.
    std::uint32_t all = 0xffffffffu;
    const std::size_t count = static_cast<std::size_t>(image->width()) * image->height();
    const std::uint8_t* bytes = image->data();
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t pixel;
        std::memcpy(&pixel, bytes + i * 4, 4);
        all &= pixel;
    }
    std::uint8_t alpha;
    std::memcpy(&alpha, reinterpret_cast<const std::uint8_t*>(&all) + 3, 1);
    (*known)[image.get()] = {image, alpha == 255};
    return alpha == 255;
}

// The order the compositor draws sublayers in.
std::vector<CALayer*> drawingOrder(const CALayer& layer) {
    std::vector<CALayer*> order;
    for (const auto& sub : layer.sublayers()) order.push_back(sub.get());
    std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->zPosition() < b->zPosition(); });
    return order;
}

}  // namespace

class CADamageWalk {
public:
    CADamageWalk(double time, std::uint64_t previous, std::uint64_t frame,
                 const std::unordered_map<const CALayer*, CGRect>& parts)
        : time_(time), previous_(previous), frame_(frame), parts_(parts) {}

    // The subtree's box on screen (clipped to what its ancestors let show). `solidClip` holds the
    // pixels the ancestors' clips leave whole, meaningful while `plain` (no ancestor is faded,
    // masked or turned).
    CGRect visit(CALayer& layer, const CGAffineTransform& parentToDevice, const CGRect& clip,
                 const CAPixelRegion& solidClip, bool plain);

    // A layer that paints the `solid` pixels opaquely (its contents must be an opaque picture).
    struct Cover {
        std::weak_ptr<const CALayer> layer;
        CAPixelRegion solid;
        CGImageRef image;
    };
    // Splits a damaged rectangle into the part the topmost large cover paints over (noted for
    // occluder()) and the rest.
    void splitByCover(const CGRect& area, std::vector<CGRect>& out) const;
    // Where the pixels of `stale` (a place on the last frame) are after the moves.
    void addMoved(const CGRect& stale, std::vector<CGRect>& out) const;

    std::vector<CGRect> damage;  // places on this frame
    std::vector<CGRect> stale;   // places on the last frame
    std::vector<Cover> covers;   // in drawing order
    std::vector<CADamage::Move>* moves = nullptr;

private:
    struct Moving {
        CADamage::Move move;
        std::size_t doneAt;  // visits made when its subtree was done: later visits draw over it
    };
    void noteCover(const CALayer& layer, const CGRect& own, CGFloat radius, const CAPixelRegion& solidClip);
    // The move of a scrolling layer's pixels since the last frame, when they can simply move.
    std::optional<CADamage::Move> movement(const CALayer& layer, const CGAffineTransform& toDevice, const CGRect& own,
                                           const CAPixelRegion& solidClip, bool flat, bool changed);

    std::vector<Moving> moving_;
    bool insideMove_ = false;
    std::size_t visits_ = 0;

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

void CADamageWalk::noteCover(const CALayer& layer, const CGRect& own, CGFloat radius, const CAPixelRegion& solidClip) {
    CAPixelRegion shape;
    CGImageRef image;
    const auto gravity = layer.contentsGravity();
    if (layer.backgroundColor() && layer.backgroundColor()->alpha >= 1) {
        shape = CASolidPixels(own, radius);
    } else if (layer.contents() &&
               (gravity == CALayerContentsGravity::resize || gravity == CALayerContentsGravity::resizeAspectFill)) {
        // Filled contents reach the bounds' edges; only the layer's own clip rounds them.
        shape = CASolidPixels(own, layer.masksToBounds() ? radius : 0);
        image = layer.contents();
    } else {
        return;
    }
    CAPixelRegion solid = CAIntersect(solidClip, shape);
    if (!solid.empty()) covers.push_back({layer.weak_from_this(), std::move(solid), std::move(image)});
}

void CADamageWalk::splitByCover(const CGRect& area, std::vector<CGRect>& out) const {
    for (auto cover = covers.rbegin(); cover != covers.rend(); ++cover) {
        const CAPixelRegion inside = CAIntersect(cover->solid, {area});
        if (CAArea(inside) < kCoverShare * ::area(area)) continue;
        auto layer = cover->layer.lock();
        if (!layer || (cover->image && !isOpaque(cover->image))) continue;
        for (const CGRect& piece : inside) {
            out.push_back(piece);
            coveredAreas().emplace_back(piece, layer);
        }
        for (const CGRect& piece : CASubtract(area, inside)) out.push_back(piece);
        return;
    }
    out.push_back(area);
}

std::optional<CADamage::Move> CADamageWalk::movement(const CALayer& layer, const CGAffineTransform& toDevice,
                                                     const CGRect& own, const CAPixelRegion& solidClip, bool flat,
                                                     bool changed) {
    if (!layer.masksToBounds()) return std::nullopt;  // scroll views clip: the others are not looked up
    Scroller last;
    {
        Record& r = record();
        std::lock_guard<std::mutex> lock(r.mutex);
        auto found = r.scrollers.find(&layer);
        if (found == r.scrollers.end()) return std::nullopt;
        last = found->second;
        found->second = {frame_, toDevice, own, layer.backgroundColor(), layer.zPosition()};
    }
    // Only an opaque, plain, clipping layer whose content alone slid by whole pixels, seen last frame.
    const CALayerColor& background = layer.backgroundColor();
    if (!moves || insideMove_ || !flat || !changed || last.frame != previous_) return std::nullopt;
    if (!background || background->alpha < 1 || layer.contents() || layer.borderWidth() > 0 ||
        (layer.cornerRadius() > 0 && layer.maskedCorners()))
        return std::nullopt;
    if (last.own != own || !sameColor(last.background, background) || last.zPosition != layer.zPosition())
        return std::nullopt;
    const CGAffineTransform& t = last.toDevice;
    if (t.a != toDevice.a || t.b != toDevice.b || t.c != toDevice.c || t.d != toDevice.d) return std::nullopt;
    const CGFloat dx = toDevice.tx - t.tx, dy = toDevice.ty - t.ty;
    if (!isWhole(dx) || !isWhole(dy) || (std::round(dx) == 0 && std::round(dy) == 0)) return std::nullopt;
    // A border of a superlayer is drawn over it afterwards.
    for (auto up = layer.superlayer(); up; up = up->superlayer())
        if (up->borderWidth() > 0) return std::nullopt;
    CGRect area = CGRect::null();
    for (const CGRect& piece : CAIntersect(solidClip, {CAPixelsInside(own)}))
        if (::area(piece) > ::area(area)) area = piece;
    if (isBlank(area)) return std::nullopt;
    return CADamage::Move{area, static_cast<int>(std::round(dx)), static_cast<int>(std::round(dy))};
}

void CADamageWalk::addMoved(const CGRect& place, std::vector<CGRect>& out) const {
    for (const Moving& m : moving_) {
        const CGRect moved = place.intersection(m.move.area).offsetBy(m.move.dx, m.move.dy).intersection(m.move.area);
        if (!isBlank(moved)) out.push_back(moved);
    }
}

CGRect CADamageWalk::visit(CALayer& layer, const CGAffineTransform& parentToDevice, const CGRect& clip,
                           const CAPixelRegion& solidClip, bool plain) {
    using A = CADamageAccess;
    const CALayer::Presentation p = layer.presentation(time_);
    if (layer.isHidden() || p.opacity <= 0) return CGRect::null();
    const CGAffineTransform toDevice =
        CALayer::geometryTransform(p.bounds, p.position, layer.anchorPoint(), p.transform).concatenating(parentToDevice);
    const CGRect own = p.bounds.applying(toDevice);
    const CGRect inner = layer.masksToBounds() ? own.intersection(clip) : clip;

    // Opaque layers drawn straight onto the screen may hide what lies under them.
    const bool flat = plain && toDevice.b == 0 && toDevice.c == 0 && p.opacity >= 1 && !layer.mask();
    const CGFloat radius =
        layer.maskedCorners() ? layer.cornerRadius() * std::max(std::abs(toDevice.a), std::abs(toDevice.d)) : 0;
    if (flat) noteCover(layer, own, radius, solidClip);
    CAPixelRegion clipped;
    if (flat && layer.masksToBounds()) clipped = CAIntersect(solidClip, CASolidPixels(own, radius));
    const CAPixelRegion& innerSolid = layer.masksToBounds() ? clipped : solidClip;

    const std::size_t entered = visits_++;
    const std::uint64_t digest = layer.appearanceDigest();
    const bool maskChanged = layer.mask() && A::dirty(*layer.mask());
    const bool changed = A::dirty(layer) || layer.hasAnimations() || maskChanged || digest != A::digest(layer);
    const auto move = movement(layer, toDevice, own, solidClip, flat, changed && digest == A::digest(layer));
    const bool wasInside = insideMove_;
    const std::size_t moveIndex = moving_.size();
    if (move) {
        moving_.push_back({*move, SIZE_MAX});
        moves->push_back(*move);
        insideMove_ = true;
    }

    CGRect box = own;
    if (!isBlank(inner) || !layer.masksToBounds()) {
        const bool stacked = std::any_of(layer.sublayers().begin(), layer.sublayers().end(),
                                         [](const auto& sub) { return sub->zPosition() != 0; });
        if (stacked)
            for (CALayer* sub : drawingOrder(layer)) box = joined(box, visit(*sub, toDevice, inner, innerSolid, flat));
        else
            for (const auto& sub : layer.sublayers()) box = joined(box, visit(*sub, toDevice, inner, innerSolid, flat));
    }
    if (layer.masksToBounds()) box = own;
    insideMove_ = wasInside;
    if (layer.shadowColor && layer.shadowOpacity > 0) {
        const CGFloat scale = std::sqrt(std::abs(parentToDevice.a * parentToDevice.d - parentToDevice.b * parentToDevice.c));
        const CGFloat reach = std::ceil(3 * std::max<CGFloat>(0, layer.shadowRadius) * scale) + 2;
        const CGPoint shift = CGPoint{layer.shadowOffset.width, layer.shadowOffset.height}.applying(
            CGAffineTransform{parentToDevice.a, parentToDevice.b, parentToDevice.c, parentToDevice.d, 0, 0});
        const CGRect shape = layer.shadowPath ? layer.shadowPath->boundingBox().applying(toDevice) : box;
        box = joined(box, shape.offsetBy(shift.x, shift.y).insetBy(-reach, -reach));
    }
    box = box.intersection(clip);

    const auto found = !move && changed && A::dirty(layer) ? parts_.find(&layer) : parts_.end();
    const bool partOfContents = found != parts_.end() && !layer.hasAnimations() && !maskChanged &&
                                digest == A::digest(layer) && A::frame(layer) == previous_ && box == A::box(layer) &&
                                layer.contents() && layer.contentsGravity() == CALayerContentsGravity::resize;
    if (move) {
        // Drawn again: its edges outside the moved pixels, and what scrolled into view.
        for (const CGRect& piece : CASubtract(box, move->area)) damage.push_back(piece);
        for (const CGRect& piece : CASubtract(move->area, move->area.offsetBy(move->dx, move->dy)))
            damage.push_back(piece);
        moving_[moveIndex].doneAt = visits_;
    } else if (partOfContents) {
        // Only a part of the picture changed, in place: where it shows, grown for the filtering.
        const CGRect& part = found->second;
        const CGFloat sx = p.bounds.width() / layer.contents()->width();
        const CGFloat sy = p.bounds.height() / layer.contents()->height();
        const CGRect shown{p.bounds.minX() + part.minX() * sx, p.bounds.minY() + part.minY() * sy,
                           part.width() * sx, part.height() * sy};
        damage.push_back(shown.insetBy(-2 * sx, -2 * sy).applying(toDevice).insetBy(-3, -3).intersection(box));
    } else if (changed) {
        if (A::frame(layer) == previous_) stale.push_back(A::box(layer));
        damage.push_back(box);
    }
    // What is drawn over moved pixels moved with them: drawn again at its place and where it went.
    for (const Moving& m : moving_) {
        if (entered < m.doneAt || !box.intersects(m.move.area)) continue;
        damage.push_back(box);
        addMoved(box, damage);
    }
    A::box(layer) = box;
    A::frame(layer) = frame_;
    A::digest(layer) = digest;
    return box;
}

std::vector<CGRect> CADamage::collect(const CALayer& root, const CGAffineTransform& rootToDevice, const CGRect& screen,
                                      std::vector<Move>* moves) {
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
    walk.moves = moves;
    walk.visit(const_cast<CALayer&>(root), rootToDevice, screen, {CAPixelsInside(screen)}, true);
    for (CALayer* layer : changed) {
        // Changed but not shown now: it was hidden, taken out of the tree or covered by a hidden ancestor.
        if (CADamageAccess::frame(*layer) == previous) walk.stale.push_back(CADamageAccess::box(*layer));
        CADamageAccess::dirty(*layer) = false;
    }
    walk.stale.insert(walk.stale.end(), vanished.begin(), vanished.end());
    // Last frame's pixels that moved are stale where they went as well.
    for (const CGRect& place : walk.stale) {
        walk.damage.push_back(place);
        walk.addMoved(place, walk.damage);
    }
    std::vector<CGRect> rects;
    for (const CGRect& rect : walk.damage) {
        const CGRect clipped = pixelAligned(rect.intersection(screen)).intersection(screen);
        if (!isBlank(clipped)) rects.push_back(clipped);
    }
    coveredAreas().clear();
    std::vector<CGRect> areas;
    for (const CGRect& area : merged(std::move(rects), kMaxRects)) walk.splitByCover(area, areas);
    return areas;
}

std::shared_ptr<const CALayer> CADamage::occluder(const CGRect& area) {
    for (const auto& [covered, layer] : coveredAreas())
        if (covered == area) return layer.lock();
    return nullptr;
}

bool CADamage::isAncestor(const CALayer& layer, const CALayer& of) {
    for (auto up = of.superlayer(); up; up = up->superlayer())
        if (up.get() == &layer) return true;
    return false;
}

void CADamage::setMovesWithBounds(const CALayer& layer, bool moves) {
    Record& r = record();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (moves)
        r.scrollers.emplace(&layer, Scroller{});
    else
        r.scrollers.erase(&layer);
}

void CADamage::discard() {
    Record& r = record();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (CALayer* layer : r.changed) CADamageAccess::dirty(*layer) = false;
    r.changed.clear();
    r.parts.clear();
    r.partCount = 0;
    r.vanished.clear();
    coveredAreas().clear();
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
    r.scrollers.erase(&layer);
    if (CADamageAccess::dirty(layer)) r.changed.erase(&layer);
    if (r.parts.erase(&layer) != 0) r.partCount = r.parts.size();
    if (CADamageAccess::frame(layer) == r.frame) r.vanished.push_back(CADamageAccess::box(layer));
}
