#pragma once
// The brush popup of the object-removal editor: brush size with a round preview, and for
// the clone stamp also the opacity. It pops in, reports every slider move to its delegate
// and fades out on its back button.

#include "Platform/UIKit/UIViewController.h"
#include "Src/ObjectRemoval/SizeConstraint.h"

#include <memory>

class UIControl;
class UILabel;
class UISlider;
class UIView;

class BrushSettingViewControllerDelegate {
public:
    virtual ~BrushSettingViewControllerDelegate() = default;
    virtual void brushSizeDidChange(float value) = 0;
    virtual void opacityDidChange(float value) = 0;
};

class BrushSettingViewController : public UIViewController {
public:
    std::weak_ptr<UILabel> opacityName;
    std::weak_ptr<UIView> brushContainerView;
    std::weak_ptr<UIView> brushSettingView;
    std::weak_ptr<UISlider> brushSizeSlider;
    std::weak_ptr<SizeConstraint> brushSettingViewWidth;
    std::weak_ptr<SizeConstraint> brushSettingViewHeight;
    std::weak_ptr<UIView> brushSizeView;
    std::weak_ptr<SizeConstraint> widthConstraint;
    std::weak_ptr<UILabel> brushSizeCounterLabel;
    std::weak_ptr<UILabel> opacityValueLabel;
    std::weak_ptr<UISlider> opacitySlider;
    static constexpr double brushSizeFullWidth = 65;
    static constexpr double brushSizeMinWidth = 8;
    static constexpr double brushSettingViewMultiplier = 1.2;
    double opacityValue = 1;
    bool isCloneType = false;
    std::weak_ptr<BrushSettingViewControllerDelegate> brushSliderDelegate;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    void backButtonPressed(UIControl& sender);
    void sliderAdjusted(UIControl& sender);
    void brushOpacityAdjusted(UIControl& sender);
    void setupCloneLayout();
    void setupBrushLayout();
    void setInitialValues(float brushSize, float opacity);
    void updateBrushPreview(bool initial, float value);

private:
    void setupPanel(double heightRatio);
    // The scene's constraints live as long as the controller; the outlets are weak.
    std::vector<std::shared_ptr<SizeConstraint>> constraints_;
};
