#pragma once
// A spinner: spokes whose brightness turns while animating, or for the ring style an
// arc with a gap that turns, redrawn on the run loop's clock. Hidden while stopped unless
// hidesWhenStopped is false.

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIView.h"

class CGContext;

enum class UIActivityIndicatorViewStyle { medium, large, white, whiteLarge, gray, ringClipRotate };

class UIActivityIndicatorView : public UIView {
public:
    explicit UIActivityIndicatorView(UIActivityIndicatorViewStyle style = UIActivityIndicatorViewStyle::medium);
    explicit UIActivityIndicatorView(const CGRect& frame);
    ~UIActivityIndicatorView() override;

    UIActivityIndicatorViewStyle style;
    UIColorRef color;  // null: grey, or white for the white styles
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool hides);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    // The spoke drawn brightest, or the twelfth of a turn the ring's gap has reached (0...11).
    int phase() const { return phase_; }

    void draw(const CGRect& rect) override;
    CGSize sizeThatFits(const CGSize& size) const override;

private:
    void tick();
    void drawSpokes(CGContext& context, const UIColorRef& tint) const;
    void drawRing(CGContext& context, const UIColorRef& tint) const;

    bool hidesWhenStopped_ = true;
    bool animating_ = false;
    int phase_ = 0;
    RunLoop::TimerID timer_ = 0;
};
