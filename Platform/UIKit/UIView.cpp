/*
 * Keeps a tree of views in step with a tree of layers. Geometry and most of the appearance live in
 * the layer, and the animatable setters hand the old value to UIViewAnimation before writing the
 * new one. Parents own their subviews, while the way back up is a raw pointer that attach,
 * detachFromSuperview and the destructor maintain. Layout requests set a flag and are gathered
 * into one pass on the run loop, which walks down the tree. Hit-testing walks the same tree from
 * front to back.
 */
#include "Platform/UIKit/UIView.h"

#include <algorithm>

#include "Platform/CoreGraphics/CGContext.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/QuartzCore/CARenderer.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIGestureRecognizer.h"
#include "Platform/UIKit/UIGraphics.h"
#include "Platform/UIKit/UIViewController.h"
#include "Platform/UIKit/UIViewAnimation.h"

UIView::UIView() : UIView(CGRect{}) {}

UIView::UIView(const CGRect& frame) : UIView(frame, CALayer::layer()) {}

UIView::UIView(const CGRect& frame, std::shared_ptr<CALayer> layer) : layer_(std::move(layer)) {
    // Goes straight to the layer: the virtual setFrame would not reach a subclass's override from
    // here, and there is no old value worth recording.
    layer_->setFrame(frame);
}

UIView::~UIView() {
    // Subviews and recognisers may be owned elsewhere and outlive this view, so their raw pointers
    // to it are cleared.
    for (auto& sub : subviews_) sub->superview_ = nullptr;
    for (auto& recognizer : gestureRecognizers_) recognizer->setView(nullptr);
}

std::shared_ptr<UIView> UIView::sharedOrNull() const {
    // lock() gives null where shared_from_this would throw, which makes this usable from a
    // constructor.
    return std::const_pointer_cast<UIView>(std::static_pointer_cast<const UIView>(weak_from_this().lock()));
}

const std::shared_ptr<CALayer>& UIView::layer() const {
    // The view draws its layer; the link is made once the view is owned by a shared_ptr.
    if (layer_->delegate.expired()) {
        auto self = std::const_pointer_cast<UIView>(std::static_pointer_cast<const UIView>(weak_from_this().lock()));
        // While the view has no owner yet the delegate stays unset, and a later call to layer()
        // tries again.
        if (self) layer_->delegate = std::static_pointer_cast<CALayerDelegate>(self);
    }
    return layer_;
}

CGRect UIView::frame() const { return layer_->frame(); }

void UIView::setFrame(const CGRect& frame) {
    CGRect oldBounds = layer_->bounds();
    // The frame is derived, so the two stored values behind it are recorded, and both before the
    // layer changes.
    UIViewAnimation::record(layer_, "position", layer_->position());
    UIViewAnimation::record(layer_, "bounds", oldBounds);
    layer_->setFrame(frame);
    // A move alone leaves the subviews as they are; only a new size shares out the difference.
    if (layer_->bounds().size != oldBounds.size) resizeSubviews(oldBounds.size);
}

CGRect UIView::bounds() const { return layer_->bounds(); }

void UIView::setBounds(const CGRect& bounds) {
    CGRect oldBounds = layer_->bounds();
    UIViewAnimation::record(layer_, "bounds", oldBounds);
    layer_->setBounds(bounds);
    // Changing just the origin shifts the content without resizing any subview.
    if (bounds.size != oldBounds.size) resizeSubviews(oldBounds.size);
}

CGPoint UIView::center() const { return layer_->position(); }

void UIView::setCenter(const CGPoint& center) {
    UIViewAnimation::record(layer_, "position", layer_->position());
    layer_->setPosition(center);
}

CGAffineTransform UIView::transform() const { return layer_->affineTransform(); }

void UIView::setTransform(const CGAffineTransform& transform) {
    UIViewAnimation::record(layer_, "transform", layer_->affineTransform());
    layer_->setAffineTransform(transform);
}

CGFloat UIView::alpha() const { return layer_->opacity(); }

void UIView::setAlpha(CGFloat alpha) {
    UIViewAnimation::record(layer_, "opacity", static_cast<double>(layer_->opacity()));
    layer_->setOpacity(static_cast<float>(alpha));
}

bool UIView::isHidden() const { return layer_->isHidden(); }
void UIView::setHidden(bool hidden) { layer_->setHidden(hidden); }

void UIView::setBackgroundColor(std::shared_ptr<UIColor> color) {
    backgroundColor_ = std::move(color);
    // A null colour clears the layer's background.
    layer_->setBackgroundColor(backgroundColor_ ? CALayerColor(backgroundColor_->cgColor()) : std::nullopt);
}

std::shared_ptr<UIColor> UIView::tintColor() const {
    // The nearest view up the tree with a colour of its own decides; if none has one, system blue
    // is used.
    if (tintColor_) return tintColor_;
    if (auto parent = superview()) return parent->tintColor();
    return UIColor::systemBlue();
}

void UIView::setTintColor(std::shared_ptr<UIColor> color) { tintColor_ = std::move(color); setNeedsDisplay(); }
bool UIView::clipsToBounds() const { return layer_->masksToBounds(); }
void UIView::setClipsToBounds(bool clips) { layer_->setMasksToBounds(clips); }
void UIView::setContentMode(UIViewContentMode mode) { contentMode_ = mode; setNeedsDisplay(); }

void UIView::setContentScaleFactor(CGFloat scale) {
    // Zero and negative scales fall back to 1.
    contentScaleFactor_ = scale > 0 ? scale : 1;
    layer_->setContentsScale(contentScaleFactor_);
}

// Tree.

void UIView::addSubview(const std::shared_ptr<UIView>& view) { attach(view, subviews_.size()); }

void UIView::insertSubview(const std::shared_ptr<UIView>& view, std::size_t index) { attach(view, index); }

void UIView::insertSubviewBelow(const std::shared_ptr<UIView>& view, const UIView* sibling) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& v) { return v.get() == sibling; });
    attach(view, it == subviews_.end() ? 0 : static_cast<std::size_t>(it - subviews_.begin()));
}

void UIView::insertSubviewAbove(const std::shared_ptr<UIView>& view, const UIView* sibling) {
    auto keep = view;  // `view` may refer to an element of subviews_
    // Taken out first so that the sibling's index is right for the list it goes into. With [v, a,
    // b], putting v above a finds a at 0 in [a, b] and inserts at 1, giving [a, v, b].
    if (keep && keep->superview_ == this) keep->detachFromSuperview();
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& v) { return v.get() == sibling; });
    // An unknown sibling puts the view on top.
    attach(keep, it == subviews_.end() ? subviews_.size() : static_cast<std::size_t>(it - subviews_.begin()) + 1);
}

void UIView::attach(const std::shared_ptr<UIView>& view, std::size_t index) {
    // Refuses null, the view itself and any of its ancestors, since ownership runs downwards and a
    // loop would never be freed.
    if (!view || view.get() == this || isDescendant(view.get())) return;  // no cycles
    // The reference may point into the very list that detaching erases from, so a copy keeps the
    // view alive.
    auto keep = view;
    // Both windows are looked up before the tree changes, because rootWindow follows superview_.
    UIView* oldWindow = keep->rootWindow();
    UIView* newWindow = rootWindow();
    if (keep->superview_ != this) keep->willMoveToSuperview(this);
    if (oldWindow != newWindow) keep->notifyWindowChange(newWindow, false);
    keep->detachFromSuperview();
    // Clamped only after detaching, which may have made this list one shorter.
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), keep);
    keep->superview_ = this;
    // Sublayers follow the order of the subviews; other sublayers keep their places.
    const UIView* above = index + 1 < subviews_.size() ? subviews_[index + 1].get() : nullptr;
    // Placing the layer relative to the next view's layer, and not by index, allows for sublayers
    // that belong to no view.
    if (above) layer()->insertSublayerBelow(keep->layer(), above->layer_.get());
    else layer()->addSublayer(keep->layer());
    keep->didMoveToSuperview();
    if (oldWindow != newWindow) keep->notifyWindowChange(newWindow, true);
    didAddSubview(keep.get());
    setNeedsLayout();
}

void UIView::removeFromSuperview() {
    UIView* parent = superview_;
    if (!parent) return;
    // The superview may be the only owner: hold on until the calls below are done.
    std::shared_ptr<UIView> keep;
    for (auto& v : parent->subviews_) if (v.get() == this) keep = v;
    // Asked before detaching; afterwards the view can no longer reach its window.
    bool inWindow = rootWindow() != nullptr;
    // The "will" calls run while the view is still in the tree, the "did" calls once it is out.
    parent->willRemoveSubview(this);
    willMoveToSuperview(nullptr);
    if (inWindow) notifyWindowChange(nullptr, false);
    detachFromSuperview();
    didMoveToSuperview();
    if (inWindow) notifyWindowChange(nullptr, true);
}

// Unlinks the view and its layer without any callbacks; those are up to the caller. Erasing may
// drop the last reference, so the caller must hold one of its own.
void UIView::detachFromSuperview() {
    UIView* parent = superview_;
    if (!parent) return;
    auto& list = parent->subviews_;
    list.erase(std::remove_if(list.begin(), list.end(), [&](auto& v) { return v.get() == this; }), list.end());
    superview_ = nullptr;
    layer_->removeFromSuperlayer();
}

void UIView::notifyWindowChange(UIView* newWindow, bool did) {
    if (did) {
        // The layer learns of the change before didMoveToWindow runs, so an override finds it up
        // to date.
        layer_->setInWindow(newWindow != nullptr);
        didMoveToWindow();
    } else {
        willMoveToWindow(newWindow);
    }
    // A copy, since the overrides called below may add or remove subviews.
    auto children = subviews_;
    for (auto& sub : children) sub->notifyWindowChange(newWindow, did);
}

void UIView::bringSubviewToFront(const UIView* view) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& v) { return v.get() == view; });
    if (it == subviews_.end()) return;
    auto keep = *it;
    subviews_.erase(it);
    subviews_.push_back(keep);
    // The layer moves along with the view, so that what is drawn in front is also hit first.
    layer_->addSublayer(keep->layer_);
}

void UIView::sendSubviewToBack(const UIView* view) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& v) { return v.get() == view; });
    if (it == subviews_.end()) return;
    auto keep = *it;
    subviews_.erase(it);
    subviews_.insert(subviews_.begin(), keep);
    layer_->insertSublayer(keep->layer_, 0);
}

// A view counts as its own descendant, and a null argument gives false.
bool UIView::isDescendant(const UIView* view) const {
    for (const UIView* v = this; v != nullptr; v = v->superview_) {
        if (v == view) return true;
    }
    return false;
}

std::shared_ptr<UIView> UIView::viewWithTag(int wanted) {
    // Searches depth first, starting with this view. Tags default to 0, so looking for 0 returns
    // the view itself unless it was given another tag.
    if (tag == wanted) return shared();
    for (auto& sub : subviews_) {
        if (auto found = sub->viewWithTag(wanted)) return found;
    }
    return nullptr;
}

UIView* UIView::rootWindow() const {
    const UIView* root = this;
    while (root->superview_) root = root->superview_;
    // A tree whose root is not a window yields null; a window at the root yields itself.
    return root->isWindow() ? const_cast<UIView*>(root) : nullptr;
}

std::shared_ptr<UIView> UIView::window() const {
    UIView* root = rootWindow();
    return root ? root->sharedOrNull() : nullptr;
}

// Layout.

void UIView::resizeSubviews(const CGSize& oldSize) {
    // Marked even when autoresizing is off, as layoutSubviews may depend on the new size.
    setNeedsLayout();
    if (!autoresizesSubviews) return;
    CGSize size = bounds().size;
    CGFloat dw = size.width - oldSize.width, dh = size.height - oldSize.height;
    for (auto& sub : subviews_) {
        unsigned mask = sub->autoresizingMask;
        if (mask == UIViewAutoresizingNone) continue;
        CGRect f = sub->frame();
        // The change is shared among the flexible parts of each axis, as the platform does.
        auto share = [](CGFloat delta, bool lead, bool span, bool trail, CGFloat& origin, CGFloat& length) {
            // If the parent grows from 100 to 160 wide and the left margin and width are flexible,
            // each takes 30: x 10 and width 50 become 40 and 80, and the right margin stays 40.
            int parts = int(lead) + int(span) + int(trail);
            if (parts == 0) return;
            CGFloat each = delta / parts;
            if (lead) origin += each;
            if (span) length += each;
        };
        share(dw, mask & UIViewAutoresizingFlexibleLeftMargin, mask & UIViewAutoresizingFlexibleWidth,
              mask & UIViewAutoresizingFlexibleRightMargin, f.origin.x, f.size.width);
        share(dh, mask & UIViewAutoresizingFlexibleTopMargin, mask & UIViewAutoresizingFlexibleHeight,
              mask & UIViewAutoresizingFlexibleBottomMargin, f.origin.y, f.size.height);
        // Through setFrame the change carries on into the subview's own children and is recorded
        // for animation.
        sub->setFrame(f);
    }
}

void UIView::setNeedsLayout() {
    needsLayout_ = true;
    // Repeated requests before the next turn share a single pass.
    if (layoutScheduled_) return;
    layoutScheduled_ = true;
    // The platform lays out on the next turn of the run loop.
    std::weak_ptr<UIView> weak = sharedOrNull();
    // A view without an owner can't be scheduled. The pending flag is dropped so that a later call
    // can try again, while needsLayout_ stays set.
    if (weak.expired()) { layoutScheduled_ = false; return; }
    // Holding the view weakly lets it be destroyed before its turn comes; the block then does
    // nothing.
    RunLoop::main().perform([weak] {
        if (auto view = weak.lock()) {
            view->layoutScheduled_ = false;
            view->layoutIfNeeded();
        }
    });
}

void UIView::layoutIfNeeded() {
    // Ancestors first, as their layout may move this view.
    UIView* root = this;
    while (root->superview_ && root->superview_->needsLayout_) root = root->superview_;
    // Starts at the top of the unbroken run of superviews waiting for layout, and comes down to
    // this view with their new frames in place.
    root->layoutTree();
}

void UIView::layoutTree() {
    if (needsLayout_) {
        // Cleared before the callbacks, so that a setNeedsLayout made during them is kept for
        // another pass.
        needsLayout_ = false;
        // The owning controller hears of its view's layout on either side of it.
        auto controller = std::dynamic_pointer_cast<UIViewController>(viewController());
        if (controller) controller->viewWillLayoutSubviews();
        layoutSubviews();
        if (controller) controller->viewDidLayoutSubviews();
    }
    auto children = subviews_;
    // Clean views are walked through too, because a view deeper down may still need layout.
    for (auto& sub : children) sub->layoutTree();
}

// Keeps the current size, so sizeToFit changes nothing unless a subclass overrides this.
CGSize UIView::sizeThatFits(const CGSize& /*size*/) const { return bounds().size; }

void UIView::sizeToFit() {
    CGSize fit = sizeThatFits(bounds().size);
    CGRect f = frame();
    setFrame({f.origin, fit});
}

// Drawing.

void UIView::setNeedsDisplay() { layer_->setNeedsDisplay(); }

void UIView::draw(CALayer& /*layer*/, const std::shared_ptr<CGContext>& context) {
    // Makes the layer's context the current one, which is where draw(rect) overrides get it from;
    // the pop restores the previous one.
    UIGraphicsPushContext(context);
    draw(bounds());
    UIGraphicsPopContext();
}

bool UIView::drawHierarchy(const CGRect& rect, bool /*afterScreenUpdates*/) {
    auto context = UIGraphicsGetCurrentContext();
    CGRect b = bounds();
    // Empty bounds would also make the scale below divide by zero.
    if (!context || b.isEmpty()) return false;
    // Pending layout is done first so that the picture shows the final frames.
    layoutIfNeeded();
    context->saveGState();
    // Moved before scaling, so that the origin counts in the context's own units. Bounds of 100 by
    // 50 drawn into 200 by 100 are scaled by 2.
    context->translateBy(rect.origin.x, rect.origin.y);
    context->scaleBy(rect.size.width / b.size.width, rect.size.height / b.size.height);
    CARenderer::renderContents(*layer(), context);
    context->restoreGState();
    return true;
}

// Conversion.

CGPoint UIView::convertTo(const CGPoint& point, const UIView* view) const {
    // A null view is passed on as a null layer.
    return layer_->convertPointTo(point, view ? view->layer_.get() : nullptr);
}

CGPoint UIView::convertFrom(const CGPoint& point, const UIView* view) const {
    return layer_->convertPointFrom(point, view ? view->layer_.get() : nullptr);
}

CGRect UIView::convertTo(const CGRect& rect, const UIView* view) const {
    return layer_->convertRectTo(rect, view ? view->layer_.get() : nullptr);
}

CGRect UIView::convertFrom(const CGRect& rect, const UIView* view) const {
    return layer_->convertRectFrom(rect, view ? view->layer_.get() : nullptr);
}

// Hit-testing.

std::shared_ptr<UIView> UIView::hitTest(const CGPoint& point, const UIEvent* event) {
    // Failing any of these rules out the whole subtree, not just this view.
    if (isHidden() || !userInteractionEnabled_ || alpha() < 0.01) return nullptr;
    // Tested before the subviews, so a part of a subview that sticks out of these bounds gets no
    // touches unless pointInside is overridden.
    if (!pointInside(point, event)) return nullptr;
    // Later subviews lie in front, so they are asked first.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        // The child's transform leads from its space to this one; the inverse brings the point
        // into the child's space.
        CGPoint local = point.applying((*it)->layer_->transformToSuperlayer().inverted());
        if (auto hit = (*it)->hitTest(local, event)) return hit;
    }
    // No subview took the point, so this view does. shared() throws if no shared_ptr owns the
    // view.
    return shared();
}

bool UIView::pointInside(const CGPoint& point, const UIEvent* /*event*/) const { return bounds().contains(point); }

// Gesture recognisers.

void UIView::addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer) {
    if (!recognizer) return;
    // A recogniser watches one view at a time, so it leaves its old view first.
    if (auto old = recognizer->viewPointer(); old && old != this) old->removeGestureRecognizer(recognizer.get());
    // Adding it again to the same view changes nothing, and the list holds no duplicates.
    if (std::find(gestureRecognizers_.begin(), gestureRecognizers_.end(), recognizer) != gestureRecognizers_.end()) return;
    gestureRecognizers_.push_back(recognizer);
    recognizer->setView(this);
}

void UIView::removeGestureRecognizer(const UIGestureRecognizer* recognizer) {
    auto it = std::find_if(gestureRecognizers_.begin(), gestureRecognizers_.end(),
                           [&](auto& g) { return g.get() == recognizer; });
    if (it == gestureRecognizers_.end()) return;
    // The list may hold the last reference, and setView is still to be called after the erase.
    auto keep = *it;
    gestureRecognizers_.erase(it);
    keep->setView(nullptr);
}

std::shared_ptr<UIResponder> UIView::next() const {
    // An expired controller is passed over in favour of the superview; a root view without a
    // controller ends with null.
    if (auto controller = controller_.lock()) return controller;
    return superview();
}
