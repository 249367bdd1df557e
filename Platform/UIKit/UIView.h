#pragma once
// The view: a rectangle in a tree of views, backed by a layer that holds its
// geometry and appearance. Views receive touches after hit-testing and carry
// gesture recognisers; `animate` changes values at once and lets the drawing
// catch up on the run loop's clock.

#include <functional>
#include <memory>
#include <vector>

#include "Platform/CoreGraphics/CGAffineTransform.h"
#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/QuartzCore/CALayer.h"
#include "Platform/UIKit/UIGeometry.h"
#include "Platform/UIKit/UIResponder.h"

class UIColor;
class UIGestureRecognizer;
class UIImage;

class UIView : public UIResponder, public CALayerDelegate {
public:
    UIView();
    explicit UIView(const CGRect& frame);
    ~UIView() override;

    std::shared_ptr<UIView> shared() { return std::static_pointer_cast<UIView>(shared_from_this()); }
    // Null while the view is not (yet) owned by a shared_ptr, as inside its constructor.
    std::shared_ptr<UIView> sharedOrNull() const;

    // Geometry (stored in the layer).
    const std::shared_ptr<CALayer>& layer() const;
    CGRect frame() const;
    virtual void setFrame(const CGRect& frame);
    CGRect bounds() const;
    virtual void setBounds(const CGRect& bounds);
    CGPoint center() const;
    void setCenter(const CGPoint& center);
    CGAffineTransform transform() const;
    void setTransform(const CGAffineTransform& transform);

    // Appearance.
    CGFloat alpha() const;
    void setAlpha(CGFloat alpha);
    bool isHidden() const;
    void setHidden(bool hidden);
    const std::shared_ptr<UIColor>& backgroundColor() const { return backgroundColor_; }
    virtual void setBackgroundColor(std::shared_ptr<UIColor> color);
    std::shared_ptr<UIColor> tintColor() const;  // inherited from the superview when unset
    void setTintColor(std::shared_ptr<UIColor> color);
    bool clipsToBounds() const;
    void setClipsToBounds(bool clips);
    UIViewContentMode contentMode() const { return contentMode_; }
    virtual void setContentMode(UIViewContentMode mode);
    CGFloat contentScaleFactor() const { return contentScaleFactor_; }
    void setContentScaleFactor(CGFloat scale);
    bool isOpaque = true;
    int tag = 0;

    // Interaction.
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
    bool isMultipleTouchEnabled = false;
    bool isExclusiveTouch = false;

    // Tree.
    // Subviews may be added from a constructor; the superview is then known once owned.
    std::shared_ptr<UIView> superview() const { return superview_ ? superview_->sharedOrNull() : nullptr; }
    const std::vector<std::shared_ptr<UIView>>& subviews() const { return subviews_; }
    void addSubview(const std::shared_ptr<UIView>& view);
    void insertSubview(const std::shared_ptr<UIView>& view, std::size_t index);
    void insertSubviewBelow(const std::shared_ptr<UIView>& view, const UIView* sibling);
    void insertSubviewAbove(const std::shared_ptr<UIView>& view, const UIView* sibling);
    void removeFromSuperview();
    void bringSubviewToFront(const UIView* view);
    void sendSubviewToBack(const UIView* view);
    bool isDescendant(const UIView* view) const;
    std::shared_ptr<UIView> viewWithTag(int tag);
    // The window this view is in: the root of its tree when that root is a window.
    std::shared_ptr<UIView> window() const;
    virtual bool isWindow() const { return false; }

    virtual void willMoveToSuperview(UIView* /*newSuperview*/) {}
    virtual void didMoveToSuperview() {}
    virtual void didAddSubview(UIView* /*subview*/) {}
    virtual void willRemoveSubview(UIView* /*subview*/) {}
    virtual void willMoveToWindow(UIView* /*newWindow*/) {}
    virtual void didMoveToWindow() {}
    // Called after a nib factory has made and configured the view.
    virtual void awakeFromNib() {}

    // Layout.
    UIViewAutoresizing autoresizingMask = UIViewAutoresizingNone;
    bool autoresizesSubviews = true;
    void setNeedsLayout();
    void layoutIfNeeded();
    virtual void layoutSubviews() {}
    virtual CGSize sizeThatFits(const CGSize& size) const;
    void sizeToFit();
    virtual CGSize intrinsicContentSize() const { return {-1, -1}; }

    // Drawing: a view draws its own content in draw(rect), called while the layer
    // renders, with the context current for UIGraphicsGetCurrentContext.
    void setNeedsDisplay();
    virtual void draw(const CGRect& /*rect*/) {}
    // Renders the tree of this view into the current image context within rect.
    bool drawHierarchy(const CGRect& rect, bool afterScreenUpdates = true);

    // Conversion between the bounds spaces of views of one tree (null: the root's).
    CGPoint convertTo(const CGPoint& point, const UIView* view) const;
    CGPoint convertFrom(const CGPoint& point, const UIView* view) const;
    CGRect convertTo(const CGRect& rect, const UIView* view) const;
    CGRect convertFrom(const CGRect& rect, const UIView* view) const;

    // Hit-testing: the deepest visible, interactive view containing the point.
    virtual std::shared_ptr<UIView> hitTest(const CGPoint& point, const class UIEvent* event);
    virtual bool pointInside(const CGPoint& point, const class UIEvent* event) const;

    // Gesture recognisers.
    const std::vector<std::shared_ptr<UIGestureRecognizer>>& gestureRecognizers() const {
        return gestureRecognizers_;
    }
    void addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer);
    void removeGestureRecognizer(const UIGestureRecognizer* recognizer);
    virtual bool gestureRecognizerShouldBegin(UIGestureRecognizer& /*recognizer*/) { return true; }

    // Responder chain: the owning controller first, then the superview.
    std::shared_ptr<UIResponder> next() const override;
    void setViewController(std::weak_ptr<UIResponder> controller) { controller_ = std::move(controller); }
    std::shared_ptr<UIResponder> viewController() const { return controller_.lock(); }

    // Animation on the run loop's clock.
    using Animations = std::function<void()>;
    using Completion = std::function<void(bool finished)>;
    static void animate(double duration, Animations animations, Completion completion = {});
    static void animate(double duration, double delay, unsigned options, Animations animations,
                        Completion completion = {});
    // The spring variant; damping and velocity shape the curve only.
    static void animate(double duration, double delay, CGFloat damping, CGFloat velocity,
                        unsigned options, Animations animations, Completion completion = {});
    static void transition(const std::shared_ptr<UIView>& view, double duration, unsigned options,
                           Animations animations, Completion completion = {});
    static void performWithoutAnimation(const Animations& actions);
    static bool areAnimationsEnabled();

    // CALayerDelegate: lets draw(rect) paint into the layer.
    void draw(CALayer& layer, const std::shared_ptr<CGContext>& context) override;

protected:
    // For views whose layer is of another class (gradient, shape, Metal layers).
    UIView(const CGRect& frame, std::shared_ptr<CALayer> layer);

private:
    void attach(const std::shared_ptr<UIView>& view, std::size_t index);
    void detachFromSuperview();
    void resizeSubviews(const CGSize& oldSize);
    void layoutTree();
    void notifyWindowChange(UIView* newWindow, bool did);
    UIView* rootWindow() const;

    std::shared_ptr<CALayer> layer_;
    UIView* superview_ = nullptr;  // cleared by the superview's destructor
    std::vector<std::shared_ptr<UIView>> subviews_;
    std::vector<std::shared_ptr<UIGestureRecognizer>> gestureRecognizers_;
    std::weak_ptr<UIResponder> controller_;
    std::shared_ptr<UIColor> backgroundColor_;
    std::shared_ptr<UIColor> tintColor_;
    UIViewContentMode contentMode_ = UIViewContentMode::scaleToFill;
    CGFloat contentScaleFactor_ = 1;
    bool userInteractionEnabled_ = true;
    bool needsLayout_ = true;
    bool layoutScheduled_ = false;
};
