#pragma once
// The portrait picture: a 1000 × 1000 square stacking a background, a back frame layer,
// the person and a front frame layer. From the frame asset (its opaque part is the frame
// shape) and the gradient it composes three states: normal (gradient inside the shape,
// white around, the lower half outside the shape covered with white), inverted (the frame
// in its own colours over the gradient, the lower half outside the shape covered with the
// gradient) and no frame (the person alone). The person moves, scales and turns.

#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIView.h"

#include <memory>

class PortraitAssetModel;
class PortraitColorModel;
class UIImageView;
class UIPanGestureRecognizer;
class UIPinchGestureRecognizer;
class UIRotationGestureRecognizer;
class CALayer;

class PortraitEditingView : public UIView {
public:
    explicit PortraitEditingView(const CGRect& frame);

    bool isInitialized = false;
    UIImageRef maskImage;
    std::shared_ptr<UIImageView> backgroundView;
    std::shared_ptr<UIImageView> portraitBackImageView;
    std::shared_ptr<UIImageView> humanSeperatedImageView;
    std::shared_ptr<UIImageView> portraitFrontImageView;
    CGPoint initialCenter{0, 0};
    UIImageRef gradientViewImage;
    UIImageRef portraitMaskImage;
    UIImageRef portraitResizeImage;
    bool isStateInversed = false;
    CGFloat currentScale = 1;

    virtual void setInversed(bool inversed);
    virtual void updateLayers();
    virtual void applyNormalState();
    virtual void applyNoneState();
    virtual void applyInversedState();
    virtual void setGradient(const PortraitColorModel& model);
    virtual void setAsset(const PortraitAssetModel& model);
    virtual UIImageRef imageFromLayer(CALayer& layer, const CGRect& rect);
    virtual UIImageRef makeGradientImage(const UIColorRef& first, const UIColorRef& second, const CGRect& rect);
    virtual UIImageRef makeBackImage(const UIImageRef& frame);
    virtual UIImageRef makeFrontImage(const UIImageRef& frame, bool gradientVariant);

    void handlePan(UIPanGestureRecognizer& gesture);
    void handlePinch(UIPinchGestureRecognizer& gesture);
    void handleRotate(UIRotationGestureRecognizer& gesture);

    void layoutSubviews() override;

    // The pinch keeps the person's cumulative scale strictly inside these.
    static constexpr CGFloat kMinimumScale = 0.2;
    static constexpr CGFloat kMaximumScale = 2;

private:
    void buildLayers();
    // The frame asset placed into "TransparentImage"; none without an asset. Placed once per
    // asset: a gradient or inversion change reuses it.
    UIImageRef placedFrame();

    UIImageRef placedFrom_;
    // The normal state's plain white background, made once.
    UIImageRef whiteImage_;
};
