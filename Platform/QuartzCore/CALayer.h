#pragma once
// The layer tree that every view draws through. Geometry follows the platform:
// a layer sits at `position` in its superlayer, the `anchorPoint` (unit coordinates
// of `bounds`) lands there, and `affineTransform` applies about that point.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/CoreGraphics/CGAffineTransform.h"
#include "Platform/CoreGraphics/CGColor.h"
#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/CoreGraphics/CGPath.h"
#include "Platform/QuartzCore/CAAnimation.h"

class CGContext;
class CALayer;
// Layer colours; absent means none (nothing is drawn).
using CALayerColor = std::optional<CGColor>;

// Which corners `cornerRadius` rounds (bit set, y-down: MinY is the top edge).
enum CACornerMask : unsigned {
    kCALayerMinXMinYCorner = 1u << 0,
    kCALayerMaxXMinYCorner = 1u << 1,
    kCALayerMinXMaxYCorner = 1u << 2,
    kCALayerMaxXMaxYCorner = 1u << 3,
    kCALayerAllCorners = 0xFu,
};

// How `contents` is placed in the bounds.
enum class CALayerContentsGravity {
    center, top, bottom, left, right, topLeft, topRight, bottomLeft, bottomRight,
    resize, resizeAspect, resizeAspectFill,
};

// The owner of a layer's drawing (views are their layers' delegates).
class CALayerDelegate {
public:
    virtual ~CALayerDelegate() = default;
    // Draws the layer's own content; the context's space is the layer's bounds.
    virtual void draw(CALayer& /*layer*/, const std::shared_ptr<CGContext>& /*context*/) {}
};

class CALayer : public std::enable_shared_from_this<CALayer> {
public:
    CALayer();
    virtual ~CALayer();
    CALayer(const CALayer&) = delete;
    CALayer& operator=(const CALayer&) = delete;

    static std::shared_ptr<CALayer> layer() { return std::make_shared<CALayer>(); }

    // Geometry.
    CGRect frame() const;
    void setFrame(const CGRect& frame);
    const CGRect& bounds() const { return bounds_; }
    void setBounds(const CGRect& bounds);
    const CGPoint& position() const { return position_; }
    void setPosition(const CGPoint& position);
    const CGPoint& anchorPoint() const { return anchorPoint_; }
    void setAnchorPoint(const CGPoint& anchor);
    CGFloat zPosition() const { return zPosition_; }
    void setZPosition(CGFloat z);
    const CGAffineTransform& affineTransform() const { return transform_; }
    void setAffineTransform(const CGAffineTransform& transform);
    // Maps a point of this layer's bounds space into its superlayer's bounds space.
    CGAffineTransform transformToSuperlayer() const;
    static CGAffineTransform geometryTransform(const CGRect& bounds, const CGPoint& position, const CGPoint& anchor,
                                               const CGAffineTransform& transform);

    // Appearance.
    float opacity() const { return opacity_; }
    void setOpacity(float opacity);
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    const CALayerColor& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(CALayerColor color);
    CGFloat borderWidth() const { return borderWidth_; }
    void setBorderWidth(CGFloat width);
    const CALayerColor& borderColor() const { return borderColor_; }
    void setBorderColor(CALayerColor color);
    CGFloat cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(CGFloat radius);
    unsigned maskedCorners() const { return maskedCorners_; }
    void setMaskedCorners(unsigned corners);
    bool masksToBounds() const { return masksToBounds_; }
    void setMasksToBounds(bool masks);
    const CGImageRef& contents() const { return contents_; }
    void setContents(CGImageRef image);
    CALayerContentsGravity contentsGravity() const { return contentsGravity_; }
    void setContentsGravity(CALayerContentsGravity gravity);
    CGFloat contentsScale() const { return contentsScale_; }
    void setContentsScale(CGFloat scale);
    // An optional layer whose alpha masks this one (drawn in this layer's space).
    const std::shared_ptr<CALayer>& mask() const { return mask_; }
    void setMask(std::shared_ptr<CALayer> mask);

    // Shadow, drawn under the layer by the compositor: the alpha of what the layer draws (or of
    // shadowPath), blurred with shadowRadius as the deviation, moved by shadowOffset.
    CALayerColor shadowColor;
    float shadowOpacity = 0;
    CGSize shadowOffset{0, -3};
    CGFloat shadowRadius = 3;
    std::optional<CGPath> shadowPath;
    std::string name;

    // Tree.
    const std::vector<std::shared_ptr<CALayer>>& sublayers() const { return sublayers_; }
    std::shared_ptr<CALayer> superlayer() const { return superlayer_.lock(); }
    void addSublayer(const std::shared_ptr<CALayer>& layer);
    void insertSublayer(const std::shared_ptr<CALayer>& layer, std::size_t index);
    void insertSublayerBelow(const std::shared_ptr<CALayer>& layer, const CALayer* sibling);
    void insertSublayerAbove(const std::shared_ptr<CALayer>& layer, const CALayer* sibling);
    void removeFromSuperlayer();

    // Coordinate conversion between layers of one tree (null: the root's space).
    CGPoint convertPointTo(const CGPoint& point, const CALayer* layer) const;
    CGPoint convertPointFrom(const CGPoint& point, const CALayer* layer) const;
    CGRect convertRectTo(const CGRect& rect, const CALayer* layer) const;
    CGRect convertRectFrom(const CGRect& rect, const CALayer* layer) const;
    bool contains(const CGPoint& point) const;

    // Whether the layer is in a window: views tell their layers when they move into or out of
    // one; a layer no view has told follows its superlayer, and a tree that was never in a
    // window counts as in one (pictures drawn off screen, tests).
    bool isInWindow() const;
    void setInWindow(bool inWindow);

    // Drawing.
    std::weak_ptr<CALayerDelegate> delegate;
    void setNeedsDisplay();
    bool needsDisplay() const { return needsDisplay_; }
    // Asks the delegate (or a subclass) to draw into the context, in bounds space.
    virtual void draw(const std::shared_ptr<CGContext>& context);
    // Renders this layer and its sublayers into the context in the layer's own space
    // (its bounds origin at the context's origin; position and transform left out).
    void render(const std::shared_ptr<CGContext>& context);

    // Animations: the model values above are final at once; the animations only
    // change what is drawn until they end on the run loop's clock.
    void addAnimation(const std::shared_ptr<CABasicAnimation>& animation, const std::string& key);
    std::shared_ptr<CABasicAnimation> animationForKey(const std::string& key) const;
    void removeAnimation(const std::string& key);
    void removeAllAnimations();
    std::vector<std::string> animationKeys() const;
    // The values drawn at the given clock time.
    struct Presentation {
        CGRect bounds;
        CGPoint position;
        CGAffineTransform transform;
        float opacity;
    };
    Presentation presentation(double time) const;

    // Grows with every change to any layer; the host redraws when it moves.
    static std::uint64_t changeCount();
    // Count of layer animations still running anywhere.
    static std::size_t runningAnimationCount();
    bool hasAnimations() const { return !animations_.empty(); }

    // A digest of the drawing attributes kept in plain fields (shadow, and a subclass's own),
    // so the window host notices when one is changed without a setter.
    virtual std::uint64_t appearanceDigest() const;

protected:
    // Subclasses call this after changing what they draw.
    void didChange();
    // isInWindow() may have changed (players and display links stop or go on).
    virtual void windowDidChange() {}

private:
    friend class CADamageAccess;
    void finishAnimation(const std::string& key, std::uint64_t serial);

    CGRect bounds_;
    CGPoint position_;
    CGPoint anchorPoint_{0.5, 0.5};
    CGFloat zPosition_ = 0;
    CGAffineTransform transform_;
    float opacity_ = 1;
    bool hidden_ = false;
    CALayerColor backgroundColor_;
    CGFloat borderWidth_ = 0;
    CALayerColor borderColor_;
    CGFloat cornerRadius_ = 0;
    unsigned maskedCorners_ = kCALayerAllCorners;
    bool masksToBounds_ = false;
    CGImageRef contents_;
    CALayerContentsGravity contentsGravity_ = CALayerContentsGravity::resize;
    CGFloat contentsScale_ = 1;
    std::shared_ptr<CALayer> mask_;
    bool needsDisplay_ = false;

    std::vector<std::shared_ptr<CALayer>> sublayers_;
    std::weak_ptr<CALayer> superlayer_;

    struct RunningAnimation {
        std::shared_ptr<CABasicAnimation> animation;
        double start = 0;
        std::uint64_t serial = 0;
        std::uint64_t timer = 0;
    };
    std::vector<std::pair<std::string, RunningAnimation>> animations_;

    // What the window host knows of this layer (see CADamage): changed since the last frame,
    // and the device rectangle its subtree covered when that frame was drawn.
    enum class WindowState : unsigned char { untold, in, out };
    WindowState windowState_ = WindowState::untold;
    void tellWindowChanged();

    bool dirty_ = false;
    CGRect screenBox_;
    std::uint64_t screenFrame_ = 0;
    std::uint64_t drawnDigest_ = 0;
};

// Folds a value into a running digest.
inline std::uint64_t CADigest(std::uint64_t digest, double value) {
    std::uint64_t bits = 0;
    static_assert(sizeof bits == sizeof value, "doubles are 64 bits");
    __builtin_memcpy(&bits, &value, sizeof bits);
    return (digest ^ bits) * 0x100000001b3ULL + 0x9e3779b97f4a7c15ULL;
}
