#pragma once
// The spiral picture: the photo, the set's back picture, the person and the set's front
// picture stacked at the photo's size, so that the set seems to wrap around the person.
// Only the two set layers move, together.

#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIView.h"

#include <memory>

class UIImageView;
class UIPanGestureRecognizer;
class UIPinchGestureRecognizer;
class UIRotationGestureRecognizer;

class SpiralEditingView : public UIView {
public:
    explicit SpiralEditingView(const CGRect& frame);

    bool isInitialized = false;
    std::shared_ptr<UIImageView> mainPickedImageView;
    std::shared_ptr<UIImageView> spiralBackImageView;
    std::shared_ptr<UIImageView> humanSeperatedImageView;
    std::shared_ptr<UIImageView> spiralFrontImageView;
    CGPoint initialCenter{0, 0};
    UIImageRef spiralBackImage;
    UIImageRef spiralFrontImage;
    UIImageRef currentImage;
    CGFloat currentScale = 1;

    // First layout only: the photo, the stored set pictures and the person.
    virtual void setImages();
    // The stored set pictures where the previous set stood; nothing before the first layout,
    // which shows them itself.
    virtual void updateSpiralImages();
    void setSpiralHidden(bool hidden);

    void handlePan(UIPanGestureRecognizer& gesture);
    void handlePinch(UIPinchGestureRecognizer& gesture);
    void handleRotate(UIRotationGestureRecognizer& gesture);

    void layoutSubviews() override;

    static constexpr CGFloat kMinimumScale = 0.2;
    static constexpr CGFloat kMaximumScale = 5;
};
