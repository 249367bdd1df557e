#pragma once
// Shows a picture placed by the content mode; can cycle through animation pictures
// on the run loop's clock.

#include <vector>

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIView.h"

class UIImageView : public UIView {
public:
    UIImageView() : UIImageView(CGRect{}) {}
    explicit UIImageView(const CGRect& frame);
    explicit UIImageView(UIImageRef image);
    ~UIImageView() override;

    const UIImageRef& image() const { return image_; }
    void setImage(UIImageRef image);

    std::vector<UIImageRef> animationImages;
    double animationDuration = 0;  // 0: 1/30 s per picture
    int animationRepeatCount = 0;  // 0: forever
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }

    CGSize intrinsicContentSize() const override;
    CGSize sizeThatFits(const CGSize& size) const override;
    void draw(const CGRect& rect) override;

    // Where a picture of the given size lands in bounds under a content mode.
    static CGRect placement(const CGRect& bounds, CGSize picture, UIViewContentMode mode);

private:
    void showFrame(std::size_t index, int cycle);
    const UIImageRef& displayed() const { return animating_ && frameImage_ ? frameImage_ : image_; }

    UIImageRef image_;
    UIImageRef frameImage_;
    bool animating_ = false;
    RunLoop::TimerID timer_ = 0;
};
